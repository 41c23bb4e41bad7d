// Probing a builtin for the class string it hands to bridge_take.
#include "builtin_classes.h"

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bridge.h"

// bridge_take under the linker's --wrap: the probe's child records the
// classes and refuses; everywhere else the call goes through unchanged.
bool bridge_take_real(BridgeCall& call, BuiltinCall& args, const char* classes) asm(
    "__real__Z11bridge_takeR10BridgeCallR11BuiltinCallPKc");
bool bridge_take_wrapped(BridgeCall& call, BuiltinCall& args, const char* classes) asm(
    "__wrap__Z11bridge_takeR10BridgeCallR11BuiltinCallPKc");

namespace {

// In the probe's child: the pipe end that receives the classes, else -1.
int probe_report_fd = -1;

// Writes all of the bytes or gives up.
void probe_write(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        ssize_t k = write(fd, bytes, n);
        if (k <= 0) return;
        bytes += k;
        n -= size_t(k);
    }
}

}  // namespace

bool bridge_take_wrapped(BridgeCall& call, BuiltinCall& args, const char* classes) {
    if (probe_report_fd < 0) return bridge_take_real(call, args, classes);
    // "=" marks a call of bridge_take, so an empty class string still counts.
    probe_write(probe_report_fd, "=", 1);
    probe_write(probe_report_fd, classes, std::strlen(classes));
    close(probe_report_fd);
    _exit(0);
}

bool builtin_classes_probe(BuiltinFn fn, int arity, std::string* classes) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Whatever the builtin does on its own (a primitive computes, abort
        // ends the child) stays inside the child and out of the terminal.
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        probe_report_fd = fds[1];
        NodeRef app = noderef_from_cstr("f");
        for (int k = 0; k < arity; ++k) app = node_make_app(std::move(app), noderef_from_cstr("0"));
        fn(std::move(app));
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    char buffer[64];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, size_t(n));
    close(fds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    if (report.empty() || report[0] != '=') return false;
    *classes = report.substr(1);
    return true;
}

bool builtin_classes_well_formed(const std::string& classes) {
    if (classes.size() > size_t(BRIDGE_MAX_ARGS)) return false;
    for (char c : classes)
        if (std::strchr("ITRNU", c) == nullptr || c == 0) return false;
    return true;
}
