#pragma once
// A full disk for the files this process writes, while the limit lives:
// a write that would make a file larger than the limit fails as on a full
// disk (EFBIG, which the file system reports as a full disk), and the
// signal the kernel sends for it is ignored meanwhile. The limit holds for
// the whole process, so it is set around the step that is to meet it.
#include <sys/resource.h>

#include <csignal>

namespace yarnwick::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool set() const { return set_; }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
  bool set_ = false;
};

}  // namespace yarnwick::testing
