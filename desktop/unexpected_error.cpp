// One line for an exception nobody caught: its type, its message and the stage of the run.
#include "desktop/unexpected_error.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>

namespace runner {
namespace {

// Atomic because a worker thread may read it in onTerminate while another thread sets it. Only the
// pointer is stored, not the text.
std::atomic<const char*> stage{"starting"};
std::thread::id mainThread;

std::string typeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so std::free is its deleter. If it fails, the
    // mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? name.get() : type.name();
}

// "type: what", kept to one line of bounded length.
std::string describe(const std::exception_ptr& error) {
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = typeName(typeid(e)) + ": " + e.what();
    } catch (...) {
        // A thrown value that is not a std::exception has no what(), so only its type is named:
        // throw 42 gives "an exception of type int".
        const std::type_info* type = abi::__cxa_current_exception_type();
        text = type ? "an exception of type " + typeName(*type) : "an exception of unknown type";
    }
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    if (text.size() > 300) text = text.substr(0, 300) + "...";
    return text;
}

void report(const std::string& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "wallhoppers: stopped by an unexpected error %swhile %s: %s\n",
                 std::this_thread::get_id() == mainThread ? "" : "in a worker thread ", stage.load(), what.c_str());
    std::fflush(stderr);
}

[[noreturn]] void onTerminate() {
    std::exception_ptr error = std::current_exception();
    // The pointer is null when terminate was reached with no exception being handled, as by a
    // direct call.
    report(error ? describe(error) : "std::terminate was called");
    // _Exit runs no destructors or exit handlers, which could touch state that other threads still
    // use. It need not flush streams either, so report() has already done that.
    std::_Exit(2);
}

}  // namespace

void setRunStage(const char* now) { stage = now; }

int runReportingUnexpected(const std::function<int()>& body) {
    mainThread = std::this_thread::get_id();
    try {
        return body();
    } catch (...) {
        report(describe(std::current_exception()));
        return 2;
    }
}

void reportUnexpectedOnTerminate() { std::set_terminate(onTerminate); }

}  // namespace runner
