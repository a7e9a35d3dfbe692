// Callers through a real sshd with the shipped snippet: fifty at once, each with an application
// of its own position and answers, give fifty reports byte for byte; callers who drop leave no
// part of a report and no process behind; a caller whose delivery fails is told so, with no
// path, and no copy is kept; no caller gets a command, a shell or a forwarding; callers past the
// bounds are refused, and connections that log in slowly or open no session hold nothing for
// long.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/board.h"
#include "tests/forms/application_driver.h"
#include "tests/forms/terminal_typing.h"
#include "tests/programs/run_program.h"

namespace board_test {
namespace {

using forms_test::ApplicationCase;
using terminal_test::PtyOptions;
using terminal_test::PtyTerminal;

class SshBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!board_.Problem().empty()) GTEST_SKIP() << "no board here: " << board_.Problem();
    sshd_ = std::make_unique<Sshd>(board_);
    if (!sshd_->Problem().empty()) GTEST_SKIP() << "sshd cannot start here: " << sshd_->Problem();
  }

  std::unique_ptr<PtyTerminal> Call(const std::vector<std::string>& options = {"-tt"}) {
    return SshCaller(*sshd_, options);
  }
  std::vector<std::unique_ptr<PtyTerminal>> CallIn(int count) { return SshCallers(*sshd_, count); }

  Board board_;
  std::unique_ptr<Sshd> sshd_;
};

// The caller of each delivered report, by the handle in its name; -1 for a name of another form.
int CallerOf(const std::string& name) {
  static const std::regex kName(
      "[0-9]{8}T[0-9]{6}Z-[A-Za-z0-9-]+-Caller([A-Z])([A-Z])-[a-z2-7]{8}\\.app");
  std::smatch m;
  if (!std::regex_match(name, m, kName)) return -1;
  return (m[1].str()[0] - 'A') * 26 + (m[2].str()[0] - 'A');
}

std::string ReportOf(const Board& board, const std::string& name) {
  return forms_test::ReadWholeFile(board.Folder() + "/" + name);
}

std::string Names(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += n + "\n";
  return all;
}

std::string ProcessList(const Board& board) {
  std::string all;
  for (const auto& [pid, name] : board.Processes()) all += std::to_string(pid) + " " + name + "\n";
  return all;
}

TEST_F(SshBoard, FiftyCallersAtOnceEachDeliverTheirOwnApplication) {
  constexpr int kCallers = 50;
  std::vector<std::unique_ptr<PtyTerminal>> callers = CallIn(kCallers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCallers; ++i)
    threads.emplace_back([&, i] { Apply(*callers[static_cast<size_t>(i)], CallerCase(i)); });
  for (std::thread& thread : threads) thread.join();

  const std::vector<std::string> names = board_.Reports();
  EXPECT_EQ(names.size(), static_cast<size_t>(kCallers)) << Names(names);
  std::map<int, std::string> by_caller;
  for (const std::string& name : names) {
    const int caller = CallerOf(name);
    ASSERT_GE(caller, 0) << name;
    EXPECT_TRUE(by_caller.emplace(caller, name).second) << "two reports of caller " << caller;
    EXPECT_EQ(ReportOf(board_, name), forms_test::CrLfLines(CallerCase(caller).Report)) << name;
  }
  EXPECT_TRUE(board_.NoProcessesLeft(15000)) << ProcessList(board_);
}

// Callers who go (their ssh killed) in a fade, in the middle of the form and at the moment the
// report is delivered: no part of a report anywhere, no process of theirs left, and the callers
// beside them finish as if nothing had happened.
TEST_F(SshBoard, CallersWhoDropLeaveNothingBehind) {
  enum class Drop { Never, InAFade, MidForm, AtDelivery };
  const Drop kDrops[] = {Drop::Never,   Drop::InAFade,    Drop::Never, Drop::MidForm,
                         Drop::Never,   Drop::AtDelivery, Drop::Never, Drop::InAFade,
                         Drop::MidForm, Drop::AtDelivery};
  constexpr int kCallers = sizeof kDrops / sizeof kDrops[0];
  std::vector<std::unique_ptr<PtyTerminal>> callers = CallIn(kCallers);
  auto drive = [&](int i) {
    PtyTerminal& t = *callers[static_cast<size_t>(i)];
    const ApplicationCase c = CallerCase(i);
    switch (kDrops[i]) {
      case Drop::Never:
        Apply(t, c);
        return;
      case Drop::InAFade:
        ASSERT_NO_FATAL_FAILURE(forms_test::WaitForPage(t, TitleScreen, "the title", 60000));
        t.Send(forms_test::kEnter);  // the title fades out now
        t.Pump(150);
        break;
      case Drop::MidForm:
      case Drop::AtDelivery: {
        ApplicationCase part = c;
        part.Answers.resize(kDrops[i] == Drop::MidForm ? 9 : c.Answers.size() - 1);
        ASSERT_NO_FATAL_FAILURE(OpenForm(t, c.Position));
        ASSERT_NO_FATAL_FAILURE(forms_test::TypeAnswers(t, part, false));
        if (kDrops[i] == Drop::AtDelivery) t.Send(c.Answers.back() + forms_test::kEnter);
        break;
      }
    }
    kill(t.Pid(), SIGKILL);
    t.WaitExit(10000);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kCallers; ++i) threads.emplace_back(drive, i);
  for (std::thread& thread : threads) thread.join();

  EXPECT_TRUE(board_.NoProcessesLeft(15000)) << ProcessList(board_);
  // Every report there is whole, and of a caller who finished or was at the delivery.
  const std::vector<std::string> names = board_.Reports();
  int finished = 0;
  for (const std::string& name : names) {
    const int caller = CallerOf(name);
    ASSERT_GE(caller, 0) << name;
    EXPECT_TRUE(kDrops[caller] == Drop::Never || kDrops[caller] == Drop::AtDelivery) << name;
    EXPECT_EQ(ReportOf(board_, name), forms_test::CrLfLines(CallerCase(caller).Report)) << name;
    finished += kDrops[caller] == Drop::Never;
  }
  EXPECT_EQ(finished, 4) << Names(names);
}

// The files the user owns in these folders (not in folders within them).
std::vector<std::string> FilesOf(uid_t owner, const std::vector<std::string>& folders) {
  std::vector<std::string> found;
  for (const std::string& folder : folders) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      struct stat st {};
      if (lstat(e.path().c_str(), &st) == 0 && st.st_uid == owner) found.push_back(e.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The folder made read-only before the last field: the caller reads that the application could
// not be delivered and to try again later, with no path, and no copy of the report is made
// anywhere the board user may write (its home folder, the temporary folder).
TEST_F(SshBoard, AFailedDeliveryTellsTheCallerToTryAgainAndKeepsNoCopy) {
  const struct passwd* user = getpwnam(board_.User().c_str());
  ASSERT_NE(user, nullptr);
  const uid_t uid = user->pw_uid;
  const std::vector<std::string> places = {user->pw_dir, "/tmp"};
  const std::vector<std::string> before = FilesOf(uid, places);
  auto t = Call();
  ApplicationCase c = CallerCase(7);
  ApplicationCase part = c;
  part.Answers.pop_back();
  ASSERT_NO_FATAL_FAILURE(OpenForm(*t, c.Position));
  ASSERT_NO_FATAL_FAILURE(forms_test::TypeAnswers(*t, part, false));
  ASSERT_EQ(chmod(board_.Folder().c_str(), 0550), 0);
  t->Send(c.Answers.back() + forms_test::kEnter);
  AwaitClosingLine(*t, kNotDeliveredLine);
  EXPECT_EQ(t->Screen().find("/var"), std::string::npos) << t->Screen();
  EXPECT_EQ(t->Screen().find("/tmp"), std::string::npos) << t->Screen();
  t->WaitExit(30000);
  chmod(board_.Folder().c_str(), 02750);
  EXPECT_TRUE(board_.NoProcessesLeft(15000)) << ProcessList(board_);
  EXPECT_EQ(board_.Reports(), std::vector<std::string>{});
  std::vector<std::string> kept;
  for (const std::string& path : FilesOf(uid, places))
    if (std::find(before.begin(), before.end(), path) == before.end()) kept.push_back(path);
  for (const std::string& path : kept) std::filesystem::remove(path);  // the test's own run's
  EXPECT_EQ(kept, std::vector<std::string>{}) << "a copy where the group never looks";
}

// Whatever a caller asks for, it is veqapp or nothing: a command and a session without a terminal
// run veqapp, which needs a terminal; the sftp subsystem and forwardings of every kind are
// refused.
TEST_F(SshBoard, NoCommandNoShellNoForwarding) {
  struct Refusal {
    const char* What;
    std::vector<std::string> Options;  // before the host
    std::vector<std::string> After;    // the command, after the host
    int ExitCode;
    const char* Said;
  };
  const Refusal kRefusals[] = {
      {"a session without a terminal", {"-T"}, {}, 1, "needs a terminal"},
      {"a command", {"-T"}, {"echo", "shell;", "id"}, 1, "needs a terminal"},
      {"the sftp subsystem", {"-T", "-s"}, {"sftp"}, 255, "subsystem request failed"},
      {"a stdio forwarding", {"-W", "127.0.0.1:22"}, {}, 255, "forwarding failed"},
      {"a remote forwarding",
       {"-N", "-o", "ExitOnForwardFailure=yes", "-R", "0:127.0.0.1:22"},
       {},
       255,
       "forwarding failed"},
  };
  for (const Refusal& r : kRefusals) {
    std::vector<std::string> args = sshd_->SshArgs(r.Options);
    args.insert(args.end(), r.After.begin(), r.After.end());
    programs_test::Finished run = programs_test::RunWithoutTerminal("/usr/bin/ssh", args);
    EXPECT_EQ(run.ExitCode, r.ExitCode) << r.What << "\n" << run.Out << run.Err;
    EXPECT_NE(run.Err.find(r.Said), std::string::npos) << r.What << "\n" << run.Err;
    EXPECT_EQ(run.Out.find("shell"), std::string::npos) << r.What << "\n" << run.Out;
  }
  // With a terminal, a command asked for is not run either: the program is, and no shell stays
  // among the caller's processes.
  auto t = Call({"-tt"});
  std::vector<std::string> args = sshd_->SshArgs({"-tt"});
  args.insert(args.end(), {"sh", "-c", "'echo shell'"});
  PtyOptions o;
  o.Args = args;
  o.ColorTerm = "";
  PtyTerminal asked("/usr/bin/ssh", o);
  ASSERT_TRUE(asked.WaitForText("VeQ Application Generator 1.21", 0, 0, 30000)) << asked.Screen();
  ASSERT_TRUE(t->WaitForText("VeQ Application Generator 1.21", 0, 0, 30000)) << t->Screen();
  for (const auto& [pid, name] : board_.Processes())
    EXPECT_TRUE(name == "veqapp" || name.rfind("sshd", 0) == 0) << pid << " " << name;
  EXPECT_EQ(asked.Output().find("shell\r\n"), std::string::npos);
  kill(asked.Pid(), SIGKILL);
  kill(t->Pid(), SIGKILL);
  EXPECT_TRUE(board_.NoProcessesLeft(15000)) << ProcessList(board_);
  EXPECT_EQ(board_.Reports(), std::vector<std::string>{});
}

// The shipped bound on callers logged in at once (pam_limits' maxlogins): that many callers come
// in, the next is refused with pam_limits' message and no program, and once one has gone the
// next comes in again.
TEST_F(SshBoard, CallersPastTheBoundAreRefusedWithAMessage) {
  std::ifstream limits(board_.SetupFile("limits.conf"));
  int bound = 0;
  for (std::string line; std::getline(limits, line);)
    if (line.rfind(board_.User() + "\t", 0) == 0) bound = std::stoi(line.substr(line.rfind('\t')));
  ASSERT_GT(bound, 0) << "no maxlogins for " << board_.User();
  std::vector<std::unique_ptr<PtyTerminal>> callers = CallIn(bound);
  auto refused = Call({"-tt", "-b", Source(bound)});
  EXPECT_EQ(refused->WaitExit(60000), 254) << refused->Output();
  EXPECT_NE(refused->Output().find("There were too many logins for '" + board_.User() + "'."),
            std::string::npos)
      << refused->Output();
  EXPECT_EQ(refused->Output().find("VeQ Application Generator"), std::string::npos);

  const size_t processes = board_.Processes().size();
  kill(callers[0]->Pid(), SIGKILL);
  callers[0]->WaitExit(10000);
  ASSERT_TRUE(callers[1]->WaitFor([&] { return board_.Processes().size() < processes; }, 15000));
  auto next = Call({"-tt", "-b", Source(bound + 1)});
  EXPECT_TRUE(next->WaitForText("VeQ Application Generator 1.21", 0, 0, 60000)) << next->Screen();
  for (auto& caller : callers) kill(caller->Pid(), SIGKILL);
  kill(next->Pid(), SIGKILL);
  EXPECT_TRUE(board_.NoProcessesLeft(15000)) << ProcessList(board_);
}

// A connection that logs in and opens no session (ssh -N) is closed by sshd, and leaves no
// process behind.
TEST_F(SshBoard, AConnectionThatOpensNoSessionIsClosed) {
  programs_test::RunOptions wait;
  wait.TimeoutMs = 120000;  // the shipped 30 seconds, on a busy machine
  programs_test::Finished run =
      programs_test::RunWithoutTerminal("/usr/bin/ssh", sshd_->SshArgs({"-N"}), wait);
  EXPECT_EQ(run.ExitCode, 255) << run.Err;
  EXPECT_NE(run.Err.find("closed by remote host"), std::string::npos) << run.Err;
  EXPECT_NE(sshd_->Log().find("terminating inactive connection from user " + board_.User()),
            std::string::npos)
      << sshd_->Log();
  EXPECT_TRUE(board_.NoProcessesLeft(15000)) << ProcessList(board_);
}

// A connection from 127.0.0.2 to the port; -1 when it cannot be made.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in from {
  }, to{};
  from.sin_family = to.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7F000002);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
    return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// A refilling slow-loris from one address: 150 connections that never finish logging in, each
// one that sshd closes made again at once. sshd holds at most 4 of them, refuses the others
// with "Exceeded MaxStartups", and callers from other addresses all come in meanwhile.
TEST_F(SshBoard, HalfOpenConnectionsFromOneAddressDoNotStarveRealCallers) {
  constexpr int kLoris = 150, kCallers = 12;
  std::atomic<bool> stop{false};
  std::atomic<int> most_held{0}, refused{0};
  std::thread loris([&] {
    std::vector<pollfd> fds(kLoris);
    std::vector<std::string> said(kLoris);
    for (pollfd& p : fds) p = {Connect(sshd_->Port()), POLLIN, 0};
    while (!stop) {
      poll(fds.data(), fds.size(), 20);
      int held = 0;
      for (int i = 0; i < kLoris; ++i) {
        char buffer[256];
        const ssize_t got = fds[i].revents ? read(fds[i].fd, buffer, sizeof buffer) : 1;
        if (fds[i].revents && got > 0) said[i].append(buffer, static_cast<size_t>(got));
        if (got <= 0 || fds[i].fd < 0) {  // closed by sshd: made again
          if (said[i].find("Exceeded MaxStartups") != std::string::npos) ++refused;
          if (fds[i].fd >= 0) close(fds[i].fd);
          fds[i].fd = Connect(sshd_->Port());
          said[i].clear();
        } else if (said[i].rfind("SSH-2.0-", 0) == 0) {
          ++held;  // sshd's banner: it waits for this one's
        }
        fds[i].revents = 0;
      }
      most_held = std::max(most_held.load(), held);
      usleep(10000);
    }
    for (pollfd& p : fds)
      if (p.fd >= 0) close(p.fd);
  });
  usleep(500000);
  std::vector<std::unique_ptr<PtyTerminal>> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.push_back(Call({"-tt", "-b", Source(i)}));
    EXPECT_TRUE(callers.back()->WaitForText("VeQ Application Generator 1.21", 0, 0, 60000))
        << "caller " << i << callers.back()->Screen();
  }
  stop = true;
  loris.join();
  EXPECT_LE(most_held.load(), 4);
  EXPECT_GT(refused.load(), 0);
  for (auto& caller : callers) kill(caller->Pid(), SIGKILL);
  EXPECT_TRUE(board_.NoProcessesLeft(15000)) << ProcessList(board_);
}

}  // namespace
}  // namespace board_test
