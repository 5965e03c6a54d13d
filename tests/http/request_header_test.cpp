// URL splitting and header composition of the HTTP client, without a connection.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "net/http/nmhttp.h"
#include "platform/cp932.h"

namespace {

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

const std::string Accept1 = "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff";
const std::string Accept2 = "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript";
const std::string ContentType = "Content-type: application/x-www-form-urlencoded";

TEST(ParseURL, SplitsHostPathAndPort) {
    InspectableHTTP http;
    http.Parse("http://example.org/a/b?x=1");
    EXPECT_EQ(http.Host, "example.org");
    EXPECT_EQ(http.Path, "/a/b?x=1");
    EXPECT_EQ(http.Port, 80);

    http.Parse("http://example.org");
    EXPECT_EQ(http.Path, "/");
    EXPECT_EQ(http.URL, "http://example.org/");

    http.Parse("http://example.org/");
    EXPECT_EQ(http.Path, "/");
    EXPECT_EQ(http.URL, "http://example.org/");

    http.Parse("http://other.org:8080/x");
    EXPECT_EQ(http.Host, "other.org");
    EXPECT_EQ(http.Port, 8080);
    EXPECT_EQ(http.Path, "/x");
}

TEST(ParseURL, SchemeChoosesThePortAndAnExplicitPortWins) {
    InspectableHTTP http;
    http.Parse("ftp://h/f");
    EXPECT_EQ(http.Port, 21);
    EXPECT_EQ(http.Path, "/f");
    http.Parse("GOPHER://h/");
    EXPECT_EQ(http.Port, 70);
    http.Parse("news://h/");
    EXPECT_EQ(http.Port, 80);
    http.Parse("h:8080/x");  // "h" taken for a scheme, then the host part's port
    EXPECT_EQ(http.Host, "h");
    EXPECT_EQ(http.Port, 8080);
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
        try {
            http.Parse(url);
        } catch (const platform::Exception& error) {
            return error.Message();
        }
        return std::string("no exception");
    };
    EXPECT_EQ(messageOf(""), "Empty URL");
    EXPECT_EQ(messageOf("https://h/"), "HTTP Secure Socket is not supported");
    EXPECT_EQ(messageOf("HTTPS://h/"), "HTTP Secure Socket is not supported");
    EXPECT_EQ(messageOf("http://h:/x"), "''" + platform::Cp932(" は整数ではありません"));
    EXPECT_EQ(messageOf("http://h:8o/x"), "'8o'" + platform::Cp932(" は整数ではありません"));
    EXPECT_EQ(messageOf("http://h:65536/x"), "Port number out of range: '65536'");  // would wrap to 0
    EXPECT_EQ(messageOf("http://h:-1/x"), "Port number out of range: '-1'");
    EXPECT_EQ(messageOf("http://h:65535/x"), "no exception");
    EXPECT_FALSE(http.Connected);
}

TEST(BuildHeader, GetMatchesTheWireExample) {
    InspectableHTTP http;
    EXPECT_EQ(http.HeaderFor(CmdType::Get, "http://h/a/b?x=1"),
              (std::vector<std::string>{"GET /a/b?x=1 HTTP/1.0", "Host: h", Accept1, Accept2, ContentType}));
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
    EXPECT_EQ(http.HeaderFor(CmdType::Unlink, "http://h/s")[0], "UNLINK /s HTTP/1.0");
    EXPECT_EQ(http.HeaderFor(CmdType::Options, "http://h/s")[0], "OPTIONS /s HTTP/1.0");
    EXPECT_EQ(http.HeaderFor(CmdType::Head, "http://h/s")[0], "HEAD /s HTTP/1.0");
    EXPECT_EQ(http.HeaderFor(CmdType::Delete, "http://h/s")[0], "DELETE /s HTTP/1.0");
    EXPECT_EQ(http.HeaderFor(CmdType::Trace, "http://h/s")[0], "TRACE /s HTTP/1.0");
    EXPECT_EQ(http.HeaderFor(CmdType::Patch, "http://h/s")[0], "PATCH /s HTTP/1.0");
    EXPECT_EQ(http.HeaderFor(CmdType::Put, "http://h/s")[0], "PUT /s HTTP/1.0");
    EXPECT_EQ(http.HeaderFor(CmdType::SendRaw, "http://h/s")[0], "Host: h");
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
