#include "update/manifest.h"

#include "base/version.h"

namespace zhost::update {

namespace {

std::string text(const json& o, const char* key) {
  return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : "";
}

bool web_address(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

}  // namespace

Result<Release> parse_manifest(const std::string& body, const std::string& platform_key) {
  json m = json::parse(body, nullptr, false);
  if (!m.is_object()) return fail("манифест обновлений повреждён");
  Release r{text(m, "version"), text(m, "date"), text(m, "notes"), text(m, "url"), std::nullopt};
  if (!compare_versions(r.version, r.version)) return fail("в манифесте нет номера версии");
  if (!r.page.empty() && !web_address(r.page)) r.page.clear();
  if (m.contains("packages") && m["packages"].is_object() && m["packages"].contains(platform_key)) {
    const json& p = m["packages"][platform_key];
    if (p.is_object() && web_address(text(p, "url"))) {
      r.package =
          Package{text(p, "url"),
                  p.value("size", json(0)).is_number_integer() ? p["size"].get<long long>() : 0};
    }
  }
  return r;
}

json update_info(const Release& r, const std::string& running) {
  int order = compare_versions(r.version, running).value_or(0);
  if (order == 0) return {{"state", "latest"}};
  if (order < 0) {
    return {{"state", "error"},
            {"error", "сервер предлагает версию " + r.version + ", старше установленной " +
                          running + ", — она отклонена"}};
  }
  json info = {{"state", "available"}, {"latest", r.version}};
  if (!r.date.empty()) info["date"] = r.date;
  if (!r.notes.empty()) info["notes"] = r.notes;
  if (r.package && r.package->size > 0) info["size"] = r.package->size;
  std::string url = !r.page.empty() ? r.page : r.package ? r.package->url : "";
  if (!url.empty()) info["url"] = url;
  return info;
}

}  // namespace zhost::update
