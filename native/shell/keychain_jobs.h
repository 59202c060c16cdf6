#pragma once
// The system keychain through QtKeychain, shared by each platform's services file.
//
// QtKeychain queues every job in one queue object that belongs to the thread that used it
// first, and each job needs that thread's event loop to run. So all jobs run on one thread of
// their own with a loop that never stops until the application ends; callers on any thread,
// the event loop's included, only wait for the outcome and never need their own loop to turn,
// which is what keeps a call from the event-loop thread from deadlocking.

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/result.h"

namespace zr::shell::keychain {

inline constexpr const char* kService = "Zorevo RI";
inline constexpr const char* kUnavailable = "связка ключей недоступна";

struct JobResult {
  QKeychain::Error error = QKeychain::NoError;
  std::string text;    // the keychain's own description of the error
  std::string secret;  // what a read found
};

class JobThread {
 public:
  // The running thread, started on first use; nothing without an application or after its end.
  static QObject* context() {
    std::lock_guard lock(mutex());
    JobThread*& self = instance();
    if (self == nullptr && !ended() && QCoreApplication::instance() != nullptr) {
      self = new JobThread;
      qAddPostRoutine(&JobThread::end);
    }
    return self != nullptr ? self->context_ : nullptr;
  }

 private:
  JobThread() {
    thread_.setObjectName("keychain");
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
  }
  // When the application object goes away: the loop stops before Qt itself does.
  static void end() {
    std::lock_guard lock(mutex());
    if (JobThread* self = std::exchange(instance(), nullptr)) {
      self->thread_.quit();
      self->thread_.wait();
      delete self->context_;
      delete self;
    }
    ended() = true;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static JobThread*& instance() {
    static JobThread* self = nullptr;
    return self;
  }
  static bool& ended() {
    static bool flag = false;
    return flag;
  }

  QThread thread_;
  QObject* context_ = nullptr;
};

// Makes a job on the keychain thread, runs it there and waits for its outcome.
inline JobResult run(std::function<QKeychain::Job*()> make) {
  QObject* context = JobThread::context();
  if (context == nullptr) return {QKeychain::OtherError, kUnavailable, {}};
  std::promise<JobResult> outcome;
  QMetaObject::invokeMethod(
      context,
      [&outcome, &make] {
        QKeychain::Job* job = make();
        QObject::connect(job, &QKeychain::Job::finished, [&outcome](QKeychain::Job* done) {
          JobResult o{done->error(), done->errorString().toStdString(), {}};
          if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            o.secret = read->textData().toStdString();
          }
          outcome.set_value(std::move(o));
        });
        job->start();  // deletes itself once finished
      },
      Qt::QueuedConnection);
  return outcome.get_future().get();
}

inline Failure failure(const JobResult& o) {
  return fail(o.text.empty() ? std::string("ошибка связки ключей") : o.text);
}

inline Result<std::optional<std::string>> read(const std::string& key) {
  const JobResult o = run([key] {
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(QString::fromStdString(key));
    return job;
  });
  if (o.error == QKeychain::EntryNotFound) return std::optional<std::string>();
  if (o.error != QKeychain::NoError) return failure(o);
  return std::optional<std::string>(o.secret);
}

inline Status write(const std::string& key, const std::string& value) {
  const JobResult o = run([key, value] {
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(QString::fromStdString(key));
    job->setTextData(QString::fromStdString(value));
    return job;
  });
  if (o.error != QKeychain::NoError) return failure(o);
  return {};
}

inline Status remove(const std::string& key) {
  const JobResult o = run([key] {
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(QString::fromStdString(key));
    return job;
  });
  if (o.error != QKeychain::NoError && o.error != QKeychain::EntryNotFound) return failure(o);
  return {};
}

}  // namespace zr::shell::keychain
