// URL splitting and header composition of the HTTP client, without a connection.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "net/http/nmhttp.h"
#include "platform/cp932.h"
#include "tests/http/http_test_util.h"

namespace {

using httptest::Accept1;
using httptest::Accept2;
using httptest::ContentType;
using nmhttp::CmdType;

// Opens up the steps that every request runs through.
class InspectableHTTP : public nmhttp::TNMHTTP {
public:
    using TNMHTTP::BuildHeader;
    using TNMHTTP::ParseURL;

    void Parse(const std::string& url) {
        URL = url;
        ParseURL();
    }
    std::vector<std::string> HeaderFor(CmdType cmd, const std::string& url) {
        CurrentCmd = cmd;
        Parse(url);
        BuildHeader();
        return RequestHeader.Lines();
    }
};

// A URL and the parts it must split into; URL is the property as ParseURL leaves it.
struct UrlCase {
    std::string given;
    std::string host;
    std::string path;
    int port;
    std::string url;
};

// Parses the cases in order on one client and checks every part of each.
void ExpectParts(const std::vector<UrlCase>& cases) {
    InspectableHTTP http;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        http.Parse(c.given);
        EXPECT_EQ(http.Host, c.host);
        EXPECT_EQ(http.Path, c.path);
        EXPECT_EQ(http.Port, c.port);
        EXPECT_EQ(http.URL, c.url);
    }
}

TEST(ParseURL, SplitsHostPathAndPort) {
    ExpectParts({
        {"http://example.org/a/b?x=1", "example.org", "/a/b?x=1", 80, "http://example.org/a/b?x=1"},
        {"http://example.org", "example.org", "/", 80, "http://example.org/"},
        {"http://example.org/", "example.org", "/", 80, "http://example.org/"},
        {"http://other.org:8080/x", "other.org", "/x", 8080, "http://other.org:8080/x"},
        {"http://[::1]:8080/ftp.php", "[::1]", "/ftp.php", 8080, "http://[::1]:8080/ftp.php"},
        {"http://[2001:db8::1]", "[2001:db8::1]", "/", 80, "http://[2001:db8::1]/"},
    });
}

TEST(ParseURL, SchemeChoosesThePortAndAnExplicitPortWins) {
    ExpectParts({
        {"ftp://h/f", "h", "/f", 21, "ftp://h/f"},
        {"GOPHER://h/", "h", "/", 70, "GOPHER://h/"},
        {"news://h/", "h", "/", 80, "news://h/"},
        {"h:8080/x", "h", "/x", 8080, "h:8080/x"},  // "h" taken for a scheme, then the host part's port
    });
}

TEST(ParseURL, WithoutColonThePortPropertyCounts) {
    InspectableHTTP http;
    http.Port = 0;
    http.Parse("h/x");
    EXPECT_EQ(http.Host, "h");
    EXPECT_EQ(http.Path, "/x");
    EXPECT_EQ(http.Port, 80);
    http.Port = 8000;
    http.Parse("/only/path");  // host kept from before
    EXPECT_EQ(http.Host, "h");
    EXPECT_EQ(http.Path, "/only/path");
    EXPECT_EQ(http.Port, 8000);
    http.Parse("bare");
    EXPECT_EQ(http.Host, "bare");
    EXPECT_EQ(http.Path, "/");
    EXPECT_EQ(http.URL, "bare/");
}

TEST(ParseURL, KeepsLongPathsWhole) {
    InspectableHTTP http;
    const std::string query = "/ftp.php?file=a.jpg&name=n&mail=" + std::string(300, 'm') + "@example.jp";
    http.Parse("http://h" + query);
    EXPECT_EQ(http.Path, query);
}

TEST(ParseURL, RefusesBadURLsBeforeConnecting) {
    InspectableHTTP http;
    const auto messageOf = [&](const std::string& url) {
        return httptest::MessageOfThrown<platform::Exception>([&] { http.Parse(url); });
    };
    EXPECT_EQ(messageOf(""), "Empty URL");
    EXPECT_EQ(messageOf("https://h/"), "HTTP Secure Socket is not supported");
    EXPECT_EQ(messageOf("HTTPS://h/"), "HTTP Secure Socket is not supported");
    EXPECT_EQ(messageOf("http://h:/x"), "''" + platform::Cp932(" は整数ではありません"));
    EXPECT_EQ(messageOf("http://h:8o/x"), "'8o'" + platform::Cp932(" は整数ではありません"));
    EXPECT_EQ(messageOf("http://h:65536/x"), "Port number out of range: '65536'");  // would wrap to 0
    EXPECT_EQ(messageOf("http://h:-1/x"), "Port number out of range: '-1'");
    EXPECT_EQ(messageOf("http://h:65535/x"), testsupport::NoException);
    // A lead byte before "//" leaves a single "/" to split at, as a Location header may.
    EXPECT_EQ(messageOf("\xF6//"), "Malformed URL: '\xF6//'");
    EXPECT_EQ(messageOf("http://[::1:8080/x"), "Malformed URL: 'http://[::1:8080/x'");
    EXPECT_FALSE(http.Connected);
}

TEST(BuildHeader, GetMatchesTheWireExample) {
    InspectableHTTP http;
    EXPECT_EQ(http.HeaderFor(CmdType::Get, "http://h/a/b?x=1"),
              (std::vector<std::string>{"GET /a/b?x=1 HTTP/1.0", "Host: h", Accept1, Accept2, ContentType}));
    EXPECT_EQ(http.HeaderFor(CmdType::Get, "http://[::1]:8080/a").at(1), "Host: [::1]");
}

TEST(BuildHeader, DataKindsAnnounceTheirLengthAndOthersDoNot) {
    InspectableHTTP http;
    http.RequestData = "abcde";
    for (const CmdType cmd : {CmdType::Post, CmdType::Put, CmdType::Patch, CmdType::Trace, CmdType::SendRaw}) {
        const auto lines = http.HeaderFor(cmd, "http://h/");
        EXPECT_EQ(lines.back(), "Content-Length: 5") << static_cast<int>(cmd);
    }
    for (const CmdType cmd : {CmdType::Get, CmdType::Options, CmdType::Head, CmdType::Delete, CmdType::Copy,
                              CmdType::Move, CmdType::Link, CmdType::Unlink}) {
        const auto lines = http.HeaderFor(cmd, "http://h/");
        for (const auto& line : lines) {
            EXPECT_EQ(line.rfind("Content-Length", 0), std::string::npos) << static_cast<int>(cmd);
        }
    }
    http.RequestData.clear();
    EXPECT_EQ(http.HeaderFor(CmdType::Post, "http://h/").back(), "Content-Length: 0");
}

TEST(BuildHeader, RequestLineTokensAndExtraLines) {
    InspectableHTTP http;
    http.ExtraHeaderValue = "/dest";
    EXPECT_EQ(http.HeaderFor(CmdType::Copy, "http://h/s")[0], "COPY /s HTTP/1.0");
    EXPECT_EQ(http.HeaderFor(CmdType::Copy, "http://h/s").back(), "URI-header: /dest");
    EXPECT_EQ(http.HeaderFor(CmdType::Move, "http://h/s").back(), "URI-header: /dest");
    http.ExtraHeaderValue.clear();
    EXPECT_EQ(http.HeaderFor(CmdType::Link, "http://h/s").back(), "Link: ");
    const std::vector<std::pair<CmdType, std::string>> firstLines = {
        {CmdType::Unlink, "UNLINK /s HTTP/1.0"}, {CmdType::Options, "OPTIONS /s HTTP/1.0"},
        {CmdType::Head, "HEAD /s HTTP/1.0"},     {CmdType::Delete, "DELETE /s HTTP/1.0"},
        {CmdType::Trace, "TRACE /s HTTP/1.0"},   {CmdType::Patch, "PATCH /s HTTP/1.0"},
        {CmdType::Put, "PUT /s HTTP/1.0"},       {CmdType::SendRaw, "Host: h"},  // no request line of its own
    };
    for (const auto& [cmd, line] : firstLines) {
        EXPECT_EQ(http.HeaderFor(cmd, "http://h/s")[0], line) << static_cast<int>(cmd);
    }
}

TEST(BuildHeader, NoHostGivesNoHostLineEvenThroughAProxy) {
    InspectableHTTP http;
    EXPECT_EQ(http.HeaderFor(CmdType::Get, "/x"),
              (std::vector<std::string>{"GET /x HTTP/1.0", Accept1, Accept2, ContentType}));
    http.Proxy = "127.0.0.1";
    EXPECT_EQ(http.HeaderFor(CmdType::Get, "/x"),
              (std::vector<std::string>{"GET /x HTTP/1.0", "Proxy-Connection: Keep-Alive", Accept1, Accept2,
                                        ContentType}));
}

TEST(BuildHeader, HeaderInfoLinesComeInOrderAndBasicAuthNeedsBoth) {
    InspectableHTTP http;
    http.HeaderInfo.LocalMailAddress = "me@example.org";
    http.HeaderInfo.LocalProgram = "MiltePost";
    http.HeaderInfo.Cookie = "id=5";
    http.HeaderInfo.Referer = "http://r/";
    http.HeaderInfo.UserId = "Aladdin";
    http.HeaderInfo.Password = "open sesame";
    EXPECT_EQ(http.HeaderFor(CmdType::Get, "http://h/"),
              (std::vector<std::string>{"GET / HTTP/1.0", "Host: h", Accept1, Accept2, "From: me@example.org",
                                        "User-Agent: MiltePost", "Cookie: id=5", "Referer: http://r/",
                                        "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==", ContentType}));
    http.HeaderInfo.Password.clear();
    for (const auto& line : http.HeaderFor(CmdType::Get, "http://h/")) {
        EXPECT_EQ(line.rfind("Authorization", 0), std::string::npos);
    }
}

TEST(BuildHeader, LongCredentialsGiveOneUnbrokenValue) {
    InspectableHTTP http;
    http.HeaderInfo.UserId = std::string(40, 'u');
    http.HeaderInfo.Password = std::string(40, 'p');  // 81 bytes: two Base64 lines
    const auto lines = http.HeaderFor(CmdType::Get, "http://h/");
    ASSERT_EQ(lines[4].rfind("Authorization: Basic ", 0), 0u);
    EXPECT_EQ(lines[4].size(), std::string("Authorization: Basic ").size() + 108);
}

TEST(BuildHeader, ThroughAProxyTheTargetIsTheWholeURL) {
    InspectableHTTP http;
    http.Proxy = "127.0.0.1";
    http.ProxyPort = 8888;
    const auto lines = http.HeaderFor(CmdType::Get, "http://h:81/x");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "GET http://h:81/x HTTP/1.0");
    EXPECT_EQ(lines[1], "Proxy-Connection: Keep-Alive");
    EXPECT_EQ(lines[2], "Host: h");
    EXPECT_EQ(lines.size(), 6u);
}

TEST(BuildHeader, OutputFileModeAnnouncesTheFileSize) {
    InspectableHTTP http;
    const std::string name = testing::TempDir() + "http_send_data.bin";
    std::ofstream(name, std::ios::binary) << std::string(1234, 'z');
    http.OutputFileMode = true;
    http.RequestData = name;
    EXPECT_EQ(http.HeaderFor(CmdType::Put, "http://h/").back(), "Content-Length: 1234");
    std::remove(name.c_str());
    EXPECT_THROW(http.HeaderFor(CmdType::Put, "http://h/"), platform::EFOpenError);
}

}  // namespace
