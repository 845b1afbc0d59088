#include "text/register.hpp"

#include "text/pico_text_fit.hpp"

namespace vantrel::pico {

void RegisterTextComponents(vorn::ComponentRegistry& registry) { registry.Add<PicoTextFit>("PicoTextFit"); }

}  // namespace vantrel::pico
