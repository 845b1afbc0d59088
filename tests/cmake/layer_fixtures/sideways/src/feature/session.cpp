#include "core/engine.hpp"
#include "other/panel.hpp"
