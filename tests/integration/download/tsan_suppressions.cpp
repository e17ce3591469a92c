// ThreadSanitizer suppressions for the download tests (only read in a
// -DCV_SANITIZE=thread build). The telemetry queues are guarded by
// std::timed_mutex, whose timed lock (pthread_mutex_clocklock) GCC 12's
// ThreadSanitizer does not intercept: it then reports "unlock of an unlocked
// mutex" and races on the queues that the mutex does guard. Those reports are
// about the telemetry front end, which the download engine only calls; they
// are left out here so that a report from the engine itself stands out.
extern "C" const char* __tsan_default_suppressions() {
    return "mutex:UserLogEngine::State\n"
           "race:UserLogEngine::State\n"
           "race:UserLogEngine::AddUserLog\n";
}
