#include "miscli/shared_lib.h"

#include <dlfcn.h>

#include "miscli/error.h"

namespace miscli {

void* SharedLib::symbol(const char* symbol) {
    if (!handle_) {
        // RTLD_GLOBAL: the libraries this one loads later (plug-ins of its
        // own) find its symbols as they would in a program linked with it.
        handle_ = ::dlopen(soname_.c_str(), RTLD_LAZY | RTLD_GLOBAL);
        if (!handle_) {
            const char* why = ::dlerror();
            throw Error(Failure::system, soname_, why ? why : "not found", "load");
        }
    }
    ::dlerror();
    void* p = ::dlsym(handle_, symbol);
    if (!p) {
        const char* why = ::dlerror();
        throw Error(Failure::system, soname_, why ? why : std::string("no symbol ") + symbol, "load");
    }
    return p;
}

}  // namespace miscli
