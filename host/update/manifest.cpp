/*
 * Reads the update manifest into a Release and turns it into messages for the window.
 * parse_manifest keeps only http(s) addresses and takes the package entry for the given platform
 * key. update_info and update_banner compare the release's version with the running one, and only
 * a newer version is offered.
 */
#include "update/manifest.h"

#include "base/fields.h"
#include "base/version.h"

namespace zhost::update {

namespace {

// 64 hex digits, in lower case.
std::string sha256_of(const json& p) {
  // Upper-case hex letters are lowered. Any other length, or any character that is not hex, gives
  // an empty string.
  std::string hex = text_field(p, "sha256");
  if (hex.size() != 64) return "";
  for (char& c : hex) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return "";
  }
  return hex;
}

bool web_address(const std::string& url) {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

}  // namespace

Result<Release> parse_manifest(const std::string& body, const std::string& platform_key) {
  json m = json::parse(body, nullptr, false);
  if (!m.is_object()) return fail("манифест обновлений повреждён");
  Release r{
      text_field(m, "version"), text_field(m, "date"), text_field(m, "notes"),
      text_field(m, "url"),     std::nullopt,          m.value("important", json(false)) == true,
      text_field(m, "banner")};
  // Comparing the version with itself only tests that it parses; a missing or malformed version
  // gives nullopt here.
  if (!compare_versions(r.version, r.version)) return fail("в манифесте нет номера версии");
  // A page that is not a web address is dropped rather than failing the manifest.
  if (!r.page.empty() && !web_address(r.page)) r.page.clear();
  if (m.contains("packages") && m["packages"].is_object() && m["packages"].contains(platform_key)) {
    const json& p = m["packages"][platform_key];
    if (p.is_object() && web_address(text_field(p, "url"))) {
      // A size that is absent or not an integer becomes 0, and update_info then leaves the size
      // out.
      const json size = p.value("size", json(0));  // a package may give none
      r.package = Package{text_field(p, "url"),
                          size.is_number_integer() ? size.get<long long>() : 0, sha256_of(p)};
    }
  }
  return r;
}

json update_info(const Release& r, const std::string& running) {
  // If either version cannot be compared, value_or(0) treats them as equal, and the answer is
  // "latest".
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
  // The release page is preferred. The package URL is used only without one, and with neither
  // there is no url field.
  std::string url = !r.page.empty() ? r.page : r.package ? r.package->url : "";
  if (!url.empty()) info["url"] = url;
  return info;
}

std::optional<json> update_banner(const Release& r, const std::string& running) {
  // A banner is shown only for an important release that is newer than the running one.
  if (!r.important || compare_versions(r.version, running).value_or(0) <= 0) return std::nullopt;
  return json{{"type", "updateBanner"}, {"text", r.banner}, {"show", true}};
}

}  // namespace zhost::update
