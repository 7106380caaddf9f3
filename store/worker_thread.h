// A thread of a drive's store that works beside the emulation, with the
// lock and condition it shares with the emulation.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace store {

class WorkerThread {
 public:
  WorkerThread() : sync_(new Sync) {}
  ~WorkerThread() {
    if (thread_ && !Running()) Abandon();
  }
  WorkerThread(const WorkerThread &) = delete;
  WorkerThread &operator=(const WorkerThread &) = delete;

  // The thread was started in this process and not joined.
  bool Running() const { return thread_ && process_ == getpid(); }
  // The thread was started in a parent before fork: it does not exist here.
  bool Inherited() const { return thread_ && process_ != getpid(); }
  // Forgets an inherited thread and its lock and condition, which may be
  // held or waited on by threads the child does not have.
  void Abandon() {
    (void)thread_.release();
    (void)sync_.release();
    sync_.reset(new Sync);
  }
  // Starts body with every signal blocked, so that the front end's
  // handlers always run on the emulation's thread. The name (at most 15
  // characters) tells the thread apart in a profile or in top.
  template <typename Body>
  void Start(const char *name, Body body) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    thread_.reset(new std::thread(std::move(body)));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_setname_np(thread_->native_handle(), name);
    process_ = getpid();
  }
  // Waits for the thread to end, which the caller has asked it to.
  void Join() {
    thread_->join();
    thread_.reset();
  }
  // Asks the thread to end by setting stop under the lock, waits for it,
  // and clears stop for a thread started later.
  void Stop(bool &stop) {
    {
      std::lock_guard<std::mutex> lock(Mutex());
      stop = true;
    }
    Changed().notify_all();
    Join();
    stop = false;
  }

  std::mutex &Mutex() { return sync_->mutex; }
  std::condition_variable &Changed() { return sync_->changed; }

 private:
  struct Sync {
    std::mutex mutex;
    std::condition_variable changed;
  };
  std::unique_ptr<std::thread> thread_;
  std::unique_ptr<Sync> sync_;
  pid_t process_ = 0;
};

}  // namespace store
