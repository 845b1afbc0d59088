#include "simulated/simulated.hpp"
