// Stands in for the C++ runtime's demangler in the static kaon, which links
// with -Wl,--wrap=__cxa_demangle. Its only caller there is the default
// terminate handler: an exception that escapes is then named by its mangled
// type ("St12out_of_range" for std::out_of_range), and its what() text and
// the abort follow as before.
#include <cstddef>

// Status -2 says the name is not one the demangler takes; the caller shows it as it is.
extern "C" char* __wrap___cxa_demangle(const char*, char*, std::size_t*, int* status) {
    if (status) *status = -2;
    return nullptr;
}
