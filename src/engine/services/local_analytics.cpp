// Analytics kept on the device: one JSON object a line in analytics.jsonl in the data folder,
// {"event": NAME, "params": {NAME: VALUE, ...}} with the parameters in the order they were given.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/browser/browser.h"
#include "engine/services/local_services.h"
#include "engine/services/stand_ins.h"
#include "platform/log.h"
#include "platform/storage.h"

namespace vm::detail {

namespace {

class LocalAnalytics final : public AnalyticsService {
  public:
    void CheckAndFixDependencies(std::function<void()> onDone) override {
        ServiceQueue::Post(
            [this, onDone = std::move(onDone)] {
                ready_ = true;
                for (const std::string& line : waiting_) {
                    Append(line);
                }
                waiting_.clear();
                if (onDone) {
                    onDone();
                }
            },
            LocalServices::Current().analyticsCheckSeconds);
    }

    void LogEvent(std::string_view name, std::vector<AnalyticsParameter> parameters) override {
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        for (AnalyticsParameter& p : parameters) {
            std::visit([&](auto& value) { params[p.name] = std::move(value); }, p.value);
        }
        nlohmann::ordered_json event;
        event["event"] = std::string(name);
        event["params"] = std::move(params);
        // A parameter string that is not UTF-8 must not lose the whole event.
        std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (!ready_) {
            waiting_.push_back(std::move(line));
            return;
        }
        Append(line);
    }

  private:
    void Append(const std::string& line) {
        const std::filesystem::path path = Paths::DataDirectory() / "analytics.jsonl";
        std::ofstream out(path, std::ios::app | std::ios::binary);
        out << line << '\n';
        out.flush();
        if (out) {
            out.close();
            Browser::FilesChanged();
        } else if (!failureLogged_) {
            failureLogged_ = true;
            Log::Error("Analytics: cannot append to " + path.string() + ": " +
                       std::strerror(errno));
        }
    }

    bool ready_ = false;
    bool failureLogged_ = false;
    std::vector<std::string> waiting_;
};

}  // namespace

std::unique_ptr<AnalyticsService> MakeLocalAnalytics() {
    return std::make_unique<LocalAnalytics>();
}

}  // namespace vm::detail
