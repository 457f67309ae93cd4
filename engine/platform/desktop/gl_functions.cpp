// Resolving the GL ES 2.0 table through a context's own loader.
#include "engine/platform/desktop/gl_functions.h"

#include <cstring>

#include "engine/base/log.h"

namespace engine {
namespace desktop {

bool GLFunctions::load(ProcLoader loader) {
    if (!loader) return false;
#define WH_GL_LOAD(type, member, name)                   \
    member = reinterpret_cast<type>(loader(#name));      \
    if (!member) {                                       \
        engine::log("GL: the context has no %s", #name); \
        return false;                                    \
    }
    WH_GL_FUNCTIONS(WH_GL_LOAD)
#undef WH_GL_LOAD
    return true;
}

bool GLFunctions::hasExtension(const char* name) const {
    const char* all = GetString ? reinterpret_cast<const char*>(GetString(GL_EXTENSIONS)) : nullptr;
    if (!all || !name || !*name) return false;
    size_t length = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name)) {
        // Whole words only: one extension's name can be the prefix of another's.
        bool startOk = p == all || p[-1] == ' ';
        bool endOk = p[length] == '\0' || p[length] == ' ';
        if (startOk && endOk) return true;
    }
    return false;
}

}  // namespace desktop
}  // namespace engine
