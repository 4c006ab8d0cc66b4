#pragma once
// A loop of the window system's messages. Loops nest (a modal run's loop
// inside the application's); the core keeps their order, and the back end
// runs and ends its own loops only when asked.

namespace platform {

class MessageLoop {
 public:
  MessageLoop() = default;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Runs the loop, nested in those running now, until Quit; returns at once
  // when Quit came first.
  void Run();
  // Ends the loop. One that runs nested loops returns once they have.
  void Quit();
  // Whether Quit has been called.
  bool IsQuit() const { return isQuit_; }

 private:
  bool isQuit_ = false;
};

}  // namespace platform
