// A few threads that share out the rows of a picture: the caller hands over
// a count of rows and a function of a band of them, and gets back once every
// band has been done. The caller's own thread takes bands too. Each row is
// made by one thread from the same inputs, so the picture is the same
// whatever the number of threads or the order they run in.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velkor {

class RowWorkers {
 public:
  // `threads` in all, the caller's included; 0 picks one per core, up to a few.
  explicit RowWorkers(unsigned threads = 0);
  ~RowWorkers();
  RowWorkers(const RowWorkers&) = delete;
  RowWorkers& operator=(const RowWorkers&) = delete;

  // Calls work(first, end) for bands [first, end) that together cover
  // [0, count) once, and returns when all have returned.
  void run(int count, const std::function<void(int, int)>& work);

 private:
  void serve();
  void takeBands();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  const std::function<void(int, int)>* work_ = nullptr;
  std::uint64_t generation_ = 0;
  int count_ = 0;
  int next_ = 0;        // the first row not yet handed out
  int band_ = 1;        // rows per band
  int unfinished_ = 0;  // rows handed out or waiting, not yet done
  bool stopping_ = false;
};

}  // namespace velkor
