#pragma once
// The short name of a type ("AndroidJavaException" for android::AndroidJavaException), as
// failure reports name a caught failure's type.
#include <string>
#include <typeinfo>

namespace vorn {

std::string ShortTypeName(const std::type_info& type);

}  // namespace vorn
