#include "feature/session.hpp"

#include <vector>

#include "core/engine.hpp"
#include "fmt/format.h"
#include "headset/headset.hpp"
#include "session_detail.hpp"
