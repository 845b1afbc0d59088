#include "core/engine.hpp"
#include "headset/headset.hpp"
#include "headset/simulated/simulated.hpp"
