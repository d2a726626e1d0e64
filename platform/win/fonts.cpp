// Windows has the faces the window names: they are used as they are.
#include "platform/fonts.h"

namespace kalnor::platform {

void InstallFontSubstitutions() {}

} // namespace kalnor::platform
