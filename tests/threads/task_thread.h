// TaskThread: a thread of its own that runs the tasks it is given, one at a time and in
// order, standing for a host's audio thread, main thread or worker. A test gives each step to
// the thread it belongs to: Run waits for the step, Start does not (Wait then waits for every
// step started). Steps on two threads overlap only where a test starts one and runs another.
// A Gate holds a step at a point until another thread opens it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sparvelune::testing {

class TaskThread {
 public:
  TaskThread() : thread([this] { Loop(); }) {}
  ~TaskThread() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    changed.notify_all();
    thread.join();
  }
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;

  void Start(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> hold(lock);
      tasks.push_back(std::move(task));
    }
    changed.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return tasks.empty() && !busy; });
  }
  void Run(std::function<void()> task) {
    Start(std::move(task));
    Wait();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      changed.wait(hold, [this] { return stopping || !tasks.empty(); });
      if (tasks.empty()) return;
      std::function<void()> task = std::move(tasks.front());
      tasks.pop_front();
      busy = true;
      hold.unlock();
      task();
      hold.lock();
      busy = false;
      changed.notify_all();
    }
  }

  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::function<void()>> tasks;
  bool busy = false;
  bool stopping = false;
  std::thread thread;  // last: starts once the rest is built
};

// A gate one thread waits at until another opens it: std::latch(1) in effect, whose wait
// hung under Wine in the 32-bit Windows build.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard<std::mutex> hold(lock);
      open = true;
    }
    opened.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(lock);
    opened.wait(hold, [this] { return open; });
  }

 private:
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
};

}  // namespace sparvelune::testing
