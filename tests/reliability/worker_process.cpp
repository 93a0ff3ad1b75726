/*
 * Starts a worker as a LineChild, falling back to the RELIABILITY_WORKER program when the caller
 * names none.
 */
#include "tests/reliability/worker_process.h"

namespace reliability {

WorkerProcess::WorkerProcess(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment,
                             const std::string& program)
    : LineChild(program.empty() ? RELIABILITY_WORKER : program, arguments,
                testsupport::ChildSetting::Adding(environment)) {}

}  // namespace reliability
