# measure.sh: the timing helper of the benchmark scripts (sourced, not run).
#
#   measure_setup WORKDIR        compiles the helper into WORKDIR (needs $CXX or c++)
#   measure LIMIT DIR CMD...     runs CMD in DIR with stdout and stderr in
#                                DIR/stdout and DIR/stderr, stops it after LIMIT
#                                seconds of CPU time, and prints
#                                "status cpu_s peak_kb"
#
# status is ok, timeout (stopped at the limit), killed (by another signal, as
# the kernel's out-of-memory killer sends) or error (a non-zero exit status).
# The limit is on CPU time, so that a loaded machine does not shorten it; a
# run blocked for ten times as long in wall-clock time is stopped as well.
# CPU time is user + system of the process, peak memory its maximum resident
# set, both from the child's own resource usage. The helper is compiled
# because one in a scripting language would lend the child its own resident
# set through fork.

measure_setup() {
    measure_exe=$1/measure
    cat > "$1/measure.cpp" <<'CPP'
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
static pid_t child;
static volatile sig_atomic_t timedOut = 0;
int main(int argc, char** argv) {
    if (argc < 4) return 2;
    child = fork();
    const auto limit = static_cast<rlim_t>(atoi(argv[1]));
    if (child == 0) {
        const rlimit cpu{limit, limit + 5};
        setrlimit(RLIMIT_CPU, &cpu);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    signal(SIGALRM, [](int) { timedOut = 1; kill(child, SIGKILL); });
    alarm(static_cast<unsigned>(10 * limit));
    int status = 0;
    rusage ru{};
    while (wait4(child, &status, 0, &ru) < 0 && errno == EINTR) {}
    // The CPU limit sends SIGXCPU; the usage that wait4 reports may fall
    // short of the limit, being sampled.
    const char* st = timedOut || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) ? "timeout"
                     : WIFSIGNALED(status) ? "killed"
                     : WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "ok" : "error";
    FILE* out = fopen(argv[2], "w");
    if (!out) return 2;
    fprintf(out, "%s %.4f %ld\n", st, ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
            (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6, ru.ru_maxrss);
    return fclose(out) == 0 ? 0 : 2;
}
CPP
    "${CXX:-c++}" -O1 -o "$measure_exe" "$1/measure.cpp"
}

measure() {
    local limit=$1 dir=$2
    shift 2
    (cd "$dir" && "$measure_exe" "$limit" "$dir/measure" "$@" > "$dir/stdout" 2> "$dir/stderr")
    cat "$dir/measure"
}
