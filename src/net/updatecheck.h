#pragma once
// The update check at start-up: "cfg\system.ini" [update] URL, product and version, one GET
// below the web base, and an XML reply whose document element carries "version" and
// "required". Any failure answers 0 so that the terminal starts normally.
#include <string>

#include "net/webrequest.h"

// Dotted version numbers compared part by part as numbers ("2.10" is newer than "2.9");
// within a part, digits first, then the rest byte-wise; missing parts count as 0.
// <0, 0 or >0 as a is older, the same or newer than b.
int CompareVersions(const std::string& a, const std::string& b);

class CUpdateChecker {
 public:
  static constexpr int kTimeoutMs = 5000;
  static constexpr int kConnectRetries = 3;

  CUpdateChecker(IWebGet& web, std::string webBase)
      : m_web(web), m_base(std::move(webBase)) {}

  void SetTimeoutMs(int ms) { m_timeoutMs = ms; }
  // 0 nothing newer (or any failure), 1 a newer version, 2 a newer version that is required.
  int CheckUpdate();
  int ParseReply(const std::string& text);

  const std::string& InstalledVersion() const { return m_installed; }
  const std::string& ServerVersion() const { return m_serverVersion; }
  const std::string& RequestUrl() const { return m_url; }

 private:
  IWebGet& m_web;
  std::string m_base;
  int m_timeoutMs = kTimeoutMs;
  std::string m_installed;
  std::string m_serverVersion;
  std::string m_url;
};
