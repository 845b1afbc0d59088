#include "headset/headset.hpp"
#include "headset/simulated/simulated.hpp"
