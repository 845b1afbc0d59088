#include "core/engine.hpp"
