#include "../other/panel.hpp"
