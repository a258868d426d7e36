#include "shell/command_bridge.h"

#include <exception>
#include <string>
#include <thread>

#include "lib/command_args.h"
#include "lib/commands.h"

namespace tovek {
namespace {

// Enough for the page's parallel loads at boot; imports never occupy the pool.
constexpr int kWorkerThreads = 4;

// A call in flight: its inputs, then its result. Only the window thread touches `reply`.
struct CommandTask {
  HostState state;
  std::shared_ptr<PageChannel> channel;
  std::string name;
  Json args;
  PageReply reply;
  CommandText result = std::unexpected(std::string());
};

void answer(PageReply& reply, const CommandText& result) {
  if (result) {
    reply.resolve_text(*result);
  } else {
    reply.reject(result.error());
  }
}

gboolean answer_task(gpointer data) {
  std::unique_ptr<CommandTask> task(static_cast<CommandTask*>(data));
  answer(task->reply, task->result);
  return G_SOURCE_REMOVE;
}

// Off the window thread: runs the command, then queues the answer for the window thread.
void run_task(CommandTask* task) {
  try {
    task->result = run_command_text(task->state, *task->channel, task->name, task->args);
  } catch (const std::exception& error) {
    task->result = std::unexpected(std::string("작업이 비정상적으로 끝났습니다: ") + error.what());
  }
  g_main_context_invoke(nullptr, answer_task, task);
}

void run_pooled_task(gpointer data, gpointer /*user_data*/) {
  run_task(static_cast<CommandTask*>(data));
}

// The call's arguments: absent or null mean none; anything but an object is refused.
std::optional<Json> call_args(const Json& message) {
  const auto it = message.find("args");
  if (it == message.end() || it->is_null()) return Json::object();
  if (!it->is_object()) return std::nullopt;
  return *it;
}

}  // namespace

CommandBridge::CommandBridge(std::shared_ptr<PageChannel> channel)
    : channel_(std::move(channel)),
      pool_(g_thread_pool_new(run_pooled_task, nullptr, kWorkerThreads, FALSE, nullptr)) {}

CommandBridge::~CommandBridge() {
  // Queued tasks own everything they use, so the pool may go without waiting for them.
  g_thread_pool_free(pool_, FALSE, FALSE);
}

void CommandBridge::register_state(HostState state) {
  if (!state_) state_ = std::move(state);
}

void CommandBridge::handle(const Json& message, PageReply reply) {
  const auto name = message.is_object() ? message.find("cmd") : message.end();
  if (!message.is_object() || name == message.end() || !name->is_string()) {
    return reply.reject("잘못된 명령 호출입니다: 명령 이름이 없습니다.");
  }
  const auto* spec = find_command(name->get<std::string>());
  if (spec == nullptr) return reply.reject("알 수 없는 명령입니다: " + name->get<std::string>());
  auto args = call_args(message);
  if (!args) {
    return reply.reject(arguments_not_an_object(spec->name));
  }
  if (!state_) return reply.reject("프로그램 준비가 아직 끝나지 않았습니다.");

  if (spec->thread == CommandThread::Window) {
    return answer(reply, run_command_text(*state_, *channel_, spec->name, *args));
  }
  auto* task = new CommandTask{*state_, channel_, std::string(spec->name), std::move(*args),
                               std::move(reply)};
  if (spec->thread == CommandThread::Worker) {
    g_thread_pool_push(pool_, task, nullptr);
    return;
  }
  try {
    std::thread(run_task, task).detach();
  } catch (const std::exception& error) {
    task->result = std::unexpected(std::string("작업을 시작하지 못했습니다: ") + error.what());
    answer_task(task);
  }
}

}  // namespace tovek
