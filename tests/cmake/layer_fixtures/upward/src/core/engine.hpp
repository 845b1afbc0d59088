#pragma once
#include <feature/session.hpp>
