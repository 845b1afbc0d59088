  #  include "headset/simulated/simulated.hpp"
