#pragma once
// Functions of a library opened at run time (dlopen), for the libraries only some files or devices
// need: the symbol looked up by name and typed as the function pointer it is stored in.
#include <dlfcn.h>

namespace brivel {

// Sets `function` to the library's symbol `name`; false (and null) when the library lacks it.
template <typename F>
bool ResolveSymbol(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace brivel
