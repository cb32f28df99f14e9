// URL parsing, request bytes, cookies, text decoding and the response reader
// fed from memory (split at every position).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/system/CodePage.h"
#include "framework/system/StreamsAndLists.h"
#include "net/HttpClient.h"
#include "net/HttpProtocol.h"
#include "net/HttpReader.h"

namespace {

const char* kPlainGet =
    "GET /update/list.txt HTTP/1.1\r\n"
    "Host: update.example\r\n"
    "Accept: text/html, */*\r\n"
    "Accept-Encoding: identity\r\n"
    "User-Agent: Mozilla/3.0 (compatible; Talvoria Updater)\r\n"
    "\r\n";

TEST(Url, PartsAndHostRule) {
    struct Case {
        const char* url;
        const char* protocol;
        const char* host;
        const char* port;
        const char* path;
        const char* document;
        const char* params;
        const char* hostHeader;
    } cases[] = {
        {"http://update.example/update/list.txt", "http", "update.example", "80", "/update/", "list.txt", "",
         "update.example"},
        {"http://update.example:80/a", "http", "update.example", "80", "/", "a", "", "update.example"},
        {"http://update.example:8080/a/b/c.bin?x=1&y=2#frag", "http", "update.example", "8080", "/a/b/", "c.bin",
         "?x=1&y=2", "update.example:8080"},
        {"HTTP://Host.example", "http", "Host.example", "80", "/", "", "", "Host.example"},
        {"https://secure.example/x", "https", "secure.example", "443", "/", "x", "", "secure.example:443"},
        {"update.example/list.txt", "http", "update.example", "80", "/", "list.txt", "", "update.example"},
        {"http://user:pw@h.example:81/p/", "http", "h.example", "81", "/p/", "", "", "h.example:81"},
        {"http://[::1]:8080/x", "http", "::1", "8080", "/", "x", "", "[::1]:8080"},
        {"http://h/dir/a b.txt", "http", "h", "80", "/dir/", "a%20b.txt", "", "h"},
        {"http://h?q", "http", "h", "80", "/", "", "?q", "h"},
        {"ftp://h:21/x", "ftp", "h", "21", "/", "x", "", "h:21"},
    };
    for (const Case& c : cases) {
        TUri u = ParseUri(std::string(c.url));
        EXPECT_EQ(u.Protocol, c.protocol) << "case: " << c.url;
        EXPECT_EQ(u.Host, c.host) << "case: " << c.url;
        EXPECT_EQ(u.Port, c.port) << "case: " << c.url;
        EXPECT_EQ(u.Path, c.path) << "case: " << c.url;
        EXPECT_EQ(u.Document, c.document) << "case: " << c.url;
        EXPECT_EQ(u.Params, c.params) << "case: " << c.url;
        EXPECT_EQ(HostHeaderValue(u), c.hostHeader) << "case: " << c.url;
    }
    TUri cred = ParseUri(std::string("http://us%40er:p%3Aw@h/"));
    EXPECT_EQ(cred.Username, "us@er");
    EXPECT_EQ(cred.Password, "p:w");
    // Non-ASCII paths travel as UTF-8 escapes.
    EXPECT_EQ(ParseUri(std::wstring(L"http://h/\u66f4\u65b0.txt")).Target(), "/%E6%9B%B4%E6%96%B0.txt");
}

TEST(Url, Failures) {
    try {
        ParseUri(std::string("ftp://h/x"));
        FAIL() << "no exception";
    } catch (const EHttpUnknownProtocol& e) {
        EXPECT_EQ(e.Message(), L"Unknown Protocol");
    }
    for (const char* bad :
         {"http://", "http://:80/x", "http://h:0/", "http://h:65536/", "http://h:8x/", "http://[::1/"})
        EXPECT_THROW(ParseUri(std::string(bad)), EHttpError) << "case: " << bad;
}

TEST(Url, ResolveLocation) {
    TUri base = ParseUri(std::string("http://h.example:8080/a/b/c.txt?q=1"));
    struct Case {
        const char* location;
        const char* expected;
    } cases[] = {
        {"http://other.example/x", "http://other.example/x"}, {"//other.example/y", "http://other.example/y"},
        {"/root.txt", "http://h.example:8080/root.txt"},      {"d.txt", "http://h.example:8080/a/b/d.txt"},
        {"../d.txt", "http://h.example:8080/a/d.txt"},        {"./e/../f.txt?z", "http://h.example:8080/a/b/f.txt?z"},
        {"../../../../g", "http://h.example:8080/g"},         {"?r=2", "http://h.example:8080/a/b/c.txt?r=2"},
        {"  /trimmed  ", "http://h.example:8080/trimmed"},    {"sub/", "http://h.example:8080/a/b/sub/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveLocation(base, c.location), c.expected) << "case: " << c.location;
}

TEST(RequestBytes, PlainGetOnPort80) {
    THttpRequest r;
    TUri u = ParseUri(std::string("http://update.example/update/list.txt"));
    r.Host = HostHeaderValue(u);
    EXPECT_EQ(BuildRequestBytes("GET", u.Target(), r, THttpProtocolVersion::pv1_1, ""), kPlainGet);
}

TEST(RequestBytes, FieldOrderAndRules) {
    THttpRequest r;
    r.Connection = "close";
    r.ContentVersion = "1";
    r.ContentDisposition = "inline";
    r.ContentEncoding = "x";
    r.ContentLanguage = "zh";
    r.ContentType = "text/plain";
    r.CharSet = "gb2312";
    r.ContentLength = 0;
    r.CacheControl = "no-cache";
    r.Date = "D";
    r.ETag = "\"e\"";
    r.Expires = "E";
    r.Pragma = "no-cache";
    r.CustomHeaders = {{"X-One", "1"}, {"X-Two", "2\r\nInjected: yes"}};
    r.ProxyConnection = "keep-alive";
    r.Host = "h:81";
    r.AcceptCharSet = "utf-8";
    r.AcceptEncoding = "gzip";
    r.AcceptLanguage = "zh-CN";
    r.From = "f@example";
    r.Referer = "http://r/";
    r.Range = "0-99";
    r.IfModifiedSince = "M";
    r.Username = "Aladdin";
    r.Password = "open sesame";
    r.BasicAuthentication = true;
    std::string got = BuildRequestBytes("HEAD", "/x", r, THttpProtocolVersion::pv1_0, "a=1; b=2");
    EXPECT_EQ(got,
              "HEAD /x HTTP/1.0\r\n"
              "Connection: close\r\n"
              "Content-Version: 1\r\n"
              "Content-Disposition: inline\r\n"
              "Content-Encoding: x\r\n"
              "Content-Language: zh\r\n"
              "Content-Type: text/plain; charset=gb2312\r\n"
              "Content-Length: 0\r\n"
              "Cache-control: no-cache\r\n"
              "Date: D\r\n"
              "ETag: \"e\"\r\n"
              "Expires: E\r\n"
              "Pragma: no-cache\r\n"
              "X-One: 1\r\n"
              "X-Two: 2  Injected: yes\r\n"
              "Proxy-Connection: keep-alive\r\n"
              "Host: h:81\r\n"
              "Accept: text/html, */*\r\n"
              "Accept-Charset: utf-8\r\n"
              "Accept-Encoding: gzip, identity\r\n"
              "Accept-Language: zh-CN\r\n"
              "From: f@example\r\n"
              "Referer: http://r/\r\n"
              "User-Agent: Mozilla/3.0 (compatible; Talvoria Updater)\r\n"
              "Range: bytes=0-99\r\n"
              "If-Modified-Since: M\r\n"
              "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
              "Cookie: a=1; b=2\r\n"
              "Cookie2: $Version=\"1\"\r\n"
              "\r\n");

    THttpRequest plain;
    plain.AcceptEncoding = "Identity, gzip";  // already listed: left alone
    std::string v10 = BuildRequestBytes("GET", "/", plain, THttpProtocolVersion::pv1_0, "");
    EXPECT_NE(v10.find("\r\nConnection: keep-alive\r\n"), std::string::npos);
    EXPECT_NE(v10.find("\r\nAccept-Encoding: Identity, gzip\r\n"), std::string::npos);
}

TEST(Cookies, StoreAndMatch) {
    const int64_t now = 1700000000;  // Nov 2023
    TUri site = ParseUri(std::string("http://www.site.example/app/page"));
    TCookieStore store;
    store.Add("sid=abc; Path=/", false, site, now);
    store.Add("app=1", false, site, now);  // default path: /app
    store.Add("wide=2; Domain=.site.example; Path=/", false, site, now);
    store.Add("evil=3; Domain=other.example", false, site, now);  // not our domain: dropped
    store.Add("sec=4; Secure", false, site, now);
    store.Add("gone=5; Max-Age=0", false, site, now);
    store.Add("old=6; Expires=Thu, 01-Jan-1970 00:00:01 GMT", false, site, now);
    store.Add("later=7; Expires=Fri, 01 Jan 2100 00:00:00 GMT", false, site, now);

    struct Case {
        const char* url;
        const char* header;
    } cases[] = {
        {"http://www.site.example/app/page", "app=1; later=7; sid=abc; wide=2"},
        {"http://www.site.example/app", "app=1; later=7; sid=abc; wide=2"},
        {"http://www.site.example/application", "sid=abc; wide=2"},
        {"http://www.site.example/", "sid=abc; wide=2"},
        {"http://img.site.example/app/x", "wide=2"},
        {"http://other.example/", ""},
        {"http://WWW.SITE.EXAMPLE/", "sid=abc; wide=2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.HeaderFor(ParseUri(std::string(c.url)), now), c.header) << "case: " << c.url;

    // A later Set-Cookie2 of the same name replaces the value; Max-Age=0 deletes.
    store.Add("sid=\"v2\"; Version=\"1\"; Path=\"/\", extra=9; Path=/", true, site, now);
    store.Add("app=; Max-Age=0", false, site, now);
    EXPECT_EQ(store.HeaderFor(ParseUri(std::string("http://www.site.example/app/page")), now),
              "later=7; wide=2; sid=\"v2\"; extra=9");
}

TEST(Cookies, ExpiryPast2038) {
    // Seconds since 1970 beyond 2^31 in both the clock and the dates: the
    // arithmetic must not pass through a 32-bit time_t or long.
    const int64_t y2030 = 1893456000, y2040 = 2208988800, y2099 = 4070908800;
    const TUri site = ParseUri(std::string("http://site.example/"));
    struct Case {
        const char* name;
        int64_t setAt;
        const char* cookie;
        int64_t askAt;
        bool sent;
    } cases[] = {
        {"expires 2100, asked 2030", y2030, "c=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT", y2030, true},
        {"expires 2100, asked 2099", y2099, "c=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT", y2099, true},
        {"expires 2040, set in 2099", y2099, "c=1; Expires=Sun, 01 Jan 2040 00:00:00 GMT", y2099, false},
        {"expires 2040, asked after", y2030, "c=1; Expires=Sun, 01 Jan 2040 00:00:00 GMT", y2040 + 1, false},
        {"expires 2040, asked before", y2030, "c=1; Expires=Sun, 01 Jan 2040 00:00:00 GMT", y2040 - 1, true},
        {"max-age after 2038, within", y2040, "c=1; Max-Age=100", y2040 + 99, true},
        {"max-age after 2038, past", y2040, "c=1; Max-Age=100", y2040 + 100, false},
        {"max-age over 32 bits", y2030, "c=1; Max-Age=5000000000", y2099, true},
        {"max-age beyond the end of time", y2040, "c=1; Max-Age=99999999999999999999", y2099, true},
        {"max-age wins over expires", y2030, "c=1; Max-Age=10; Expires=Fri, 01 Jan 2100 00:00:00 GMT", y2040, false},
    };
    for (const Case& c : cases) {
        TCookieStore store;
        store.Add(c.cookie, false, site, c.setAt);
        EXPECT_EQ(store.HeaderFor(site, c.askAt), c.sent ? "c=1" : "") << "case: " << c.name;
    }
}

std::string CookieName(int i) {
    return "c" + std::to_string(i);
}

TEST(Cookies, BoundedLikeABrowser) {
    const int64_t now = 1700000000;
    const TUri site = ParseUri(std::string("http://a.example/"));

    // One cookie: name, value and attributes up to 4 KiB.
    {
        TCookieStore store;
        const std::string head = "big=", tail = "; Path=/";
        store.Add(head + std::string(TCookieStore::kMaxCookieBytes - head.size() - tail.size(), 'v') + tail, false,
                  site, now);
        EXPECT_EQ(store.Count(), 1u);
        store.Add(head + std::string(TCookieStore::kMaxCookieBytes - head.size() - tail.size() + 1, 'w') + tail, false,
                  site, now);
        ASSERT_EQ(store.Count(), 1u);
        EXPECT_EQ(store.Cookies()[0].Value[0], 'v');  // the over-long one did not even replace it
    }
    // Fifty per domain, the oldest going first; a cookie set again is new.
    {
        TCookieStore store;
        for (int i = 0; i < 60; ++i) {
            store.Add(CookieName(i) + "=x", false, site, now);
            if (i == 30) store.Add(CookieName(5) + "=again", false, site, now);
        }
        std::vector<TCookieStore::TCookie> kept = store.Cookies();
        ASSERT_EQ(kept.size(), TCookieStore::kMaxCookiesPerDomain);
        // c0..c4 and c6..c10 went; c5, set again after c30, stays.
        EXPECT_EQ(kept.front().Name, "c11");
        EXPECT_EQ(kept[20].Name, "c5");
        EXPECT_EQ(kept[20].Value, "again");
        EXPECT_EQ(kept.back().Name, "c59");
    }
    // Expired cookies make room before the oldest living one does.
    {
        TCookieStore store;
        store.Add("short=1; Max-Age=10", false, site, now);
        for (int i = 0; i < 49; ++i) store.Add(CookieName(i) + "=x", false, site, now);
        store.Add("late=1", false, site, now + 20);
        std::vector<TCookieStore::TCookie> kept = store.Cookies();
        ASSERT_EQ(kept.size(), 50u);
        EXPECT_EQ(kept.front().Name, "c0");
        EXPECT_EQ(kept.back().Name, "late");
    }
    // Three thousand in all, over many hosts: the oldest host's go.
    {
        TCookieStore store;
        const int hosts = static_cast<int>(TCookieStore::kMaxCookies / TCookieStore::kMaxCookiesPerDomain) + 2;
        for (int h = 0; h < hosts; ++h) {
            const TUri u = ParseUri("http://h" + std::to_string(h) + ".example/");
            for (int i = 0; i < 50; ++i) store.Add(CookieName(i) + "=x", false, u, now);
        }
        EXPECT_EQ(store.Count(), TCookieStore::kMaxCookies);
        EXPECT_EQ(store.HeaderFor(ParseUri(std::string("http://h0.example/")), now), "");
        EXPECT_EQ(store.HeaderFor(ParseUri(std::string("http://h1.example/")), now), "");
        EXPECT_NE(store.HeaderFor(ParseUri(std::string("http://h2.example/")), now), "");
        EXPECT_EQ(store.Cookies().front().Domain, "h2.example");
    }
}

TEST(Cookies, SetCookie2FloodKeepsTheNewest) {
    // Full header lines of thousands of cookies each, as a hostile server sends them.
    const int64_t now = 1700000000;
    const TUri site = ParseUri(std::string("http://a.example/"));
    TCookieStore store;
    int next = 0;
    for (int line = 0; line < 8; ++line) {
        std::string value;
        while (value.size() < kMaxHttpLineLength - 32) value += (value.empty() ? "" : ",") + CookieName(next++) + "=v";
        store.Add(value, true, site, now);
    }
    ASSERT_GT(next, 8 * 5000);
    std::vector<TCookieStore::TCookie> kept = store.Cookies();
    ASSERT_EQ(kept.size(), TCookieStore::kMaxCookiesPerDomain);
    EXPECT_EQ(kept.front().Name, CookieName(next - 50));
    EXPECT_EQ(kept.back().Name, CookieName(next - 1));
    EXPECT_LT(store.HeaderFor(site, now).size(), 50u * 16);
}

TEST(Cookies, HttpDates) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"Fri, 01 Jan 2100 00:00:00 GMT", true, 4102444800},
        {"Tue, 19 Jan 2038 03:14:08 GMT", true, 2147483648},
        {"Fri, 31 Dec 9999 23:59:59 GMT", true, 253402300799},
        {"Sun, 06 Nov 1994 08:49:37 GMT", true, 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", true, 784111777},
        {"Sun Nov  6 08:49:37 1994", true, 784111777},
        {"Thu, 01-Jan-1970 00:00:01 GMT", true, 1},
        {"yesterday", false, 0},
        {"Sun, 06 Nov 1994", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int64_t t = 0;
        EXPECT_EQ(ParseHttpDate(c.text, t), c.ok) << "case: " << c.text;
        if (c.ok) {
            EXPECT_EQ(t, c.value) << "case: " << c.text;
        }
    }
}

TEST(BodyText, CharsetChoice) {
    const std::string chinese = "\xe4\xbd\xa0\xe5\xa5\xbd";  // UTF-8
    const std::string gbk = "\xc4\xe3\xba\xc3";              // the same text in code page 936
    EXPECT_EQ(DecodeBodyText(chinese, "text/plain; charset=UTF-8"), L"\u4f60\u597d");
    EXPECT_EQ(DecodeBodyText("\xEF\xBB\xBF" + chinese, "text/plain"), L"\u4f60\u597d");  // BOM dropped
    EXPECT_EQ(DecodeBodyText(chinese, ""), L"\u4f60\u597d");
    EXPECT_EQ(DecodeBodyText(gbk, ""), AnsiToWide(gbk));
    EXPECT_EQ(DecodeBodyText(gbk, "text/plain; charset=\"GBK\""), AnsiToWide(gbk));
#ifdef _WIN32
    EXPECT_EQ(DecodeBodyText(gbk, ""), L"\u4f60\u597d");  // tests run with ANSI code page 936
#endif
    EXPECT_EQ(CharsetOf("text/html; q=1; Charset = \"Big5\" "), "big5");
    EXPECT_EQ(CharsetOf("text/html"), "");

    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {chinese, true},
        {gbk, false},
        {"\xc0\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\xf0\x9f\x98\x80", true},
        {"\xe4\xbd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << "case: " << c.bytes;
}

// Reads one whole response from memory, handed out maxPiece bytes at a time.
struct Parsed {
    THttpResponseHead head;
    std::string body;
    std::vector<int64_t> begins;
    int works = 0;
    int ends = 0;
};

Parsed ParseAll(const std::string& wire, size_t maxPiece, bool headRequest = false, TMemoryStream* dest = nullptr) {
    TMemoryByteSource source(reinterpret_cast<const uint8_t*>(wire.data()), wire.size(), maxPiece);
    THttpReader reader(source);
    Parsed p;
    p.head = ReadResponseHead(reader, 255);
    TMemoryStream own;
    TMemoryStream& out = dest ? *dest : own;
    TBodyEvents ev;
    ev.Begin = [&](int64_t n) { p.begins.push_back(n); };
    ev.Work = [&](int64_t) { ++p.works; };
    ev.End = [&] { ++p.ends; };
    ReadBody(reader, PlanBody(p.head, headRequest), &out, ev, 255);
    p.body.assign(out.Bytes().begin(), out.Bytes().end());
    return p;
}

TEST(Reader, WholeResponsesSplitEverywhere) {
    struct Case {
        const char* name;
        std::string wire;
        int code;
        std::string body;
        int64_t announced;  // -1: no work events
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello", 5},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5;ext=1\r\nhello\r\n1A\r\n"
         "abcdefghijklmnopqrstuvwxyz\r\n0\r\nX-Trailer: 1\r\n\r\n",
         200, "helloabcdefghijklmnopqrstuvwxyz", 0},
        {"chunked, peer closes after last chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n", 200, "abc", 0},
        {"until close", "HTTP/1.0 200 OK\nServer: x\n\nno length here", 200, "no length here", 0},
        {"short body stands", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", 200, "short", 100},
        {"empty length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nignored", 200, "", 0},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", 204, "", -1},
        {"folded header", "HTTP/1.1 200 OK\r\nX-Long: a\r\n b\r\nContent-Length: 1\r\n\r\nz", 200, "z", 1},
        {"stray blank line first", "\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", 404, "no", 2},
    };
    for (const Case& c : cases) {
        for (size_t piece = 1; piece <= c.wire.size(); ++piece) {
            Parsed p = ParseAll(c.wire, piece);
            ASSERT_EQ(p.head.Code, c.code) << "case: " << c.name << " piece " << piece;
            ASSERT_EQ(p.body, c.body) << "case: " << c.name << " piece " << piece;
            if (c.announced < 0) {
                ASSERT_TRUE(p.begins.empty()) << "case: " << c.name;
            } else {
                ASSERT_EQ(p.begins, std::vector<int64_t>{c.announced}) << "case: " << c.name;
                ASSERT_EQ(p.ends, 1) << "case: " << c.name;
            }
        }
    }
    Parsed h = ParseAll("HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n", 7, true);
    EXPECT_EQ(ContentLengthOf(h.head), 1234);
    EXPECT_TRUE(h.begins.empty());
    EXPECT_EQ(*h.head.Find("content-length"), "1234");
    EXPECT_EQ(h.head.StatusLine, "HTTP/1.1 200 OK");
}

TEST(Reader, MalformedAndOversizedInput) {
    const std::string longValue(kMaxHttpLineLength, 'v');
    auto headers = [](int n) {
        std::string s = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < n; ++i) s += "X-H" + std::to_string(i) + ": v\r\n";
        return s + "Content-Length: 0\r\n\r\n";
    };
    struct Case {
        const char* name;
        std::string wire;
        enum { kOk, kError, kClosed } outcome;
    } cases[] = {
        {"nothing at all", "", Case::kClosed},
        {"closed inside headers", "HTTP/1.1 200 OK\r\nContent-Len", Case::kClosed},
        {"closed before the empty line", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n", Case::kClosed},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", Case::kError},
        {"bad code", "HTTP/1.1 2x0 OK\r\n\r\n", Case::kError},
        {"bad content length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", Case::kError},
        {"huge content length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", Case::kError},
        {"line at the limit", "HTTP/1.1 200 OK\r\nX: " + longValue.substr(3) + "\r\nContent-Length: 0\r\n\r\n",
         Case::kOk},
        {"line over the limit", "HTTP/1.1 200 OK\r\nX: " + longValue.substr(2) + "\r\n\r\n", Case::kError},
        {"endless line", "HTTP/1.1 200 OK\r\nX: " + longValue + longValue, Case::kError},
        {"255 header lines", headers(254), Case::kOk},
        {"256 header lines", headers(255), Case::kError},
        {"chunk size of 63 bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\nab",
         Case::kClosed},
        {"chunk size of 64 bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8000000000000000\r\n",
         Case::kError},
        {"content length of 63 bits", "HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\nab", Case::kOk},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", Case::kError},
        {"chunk without line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n",
         Case::kError},
        {"chunked body cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", Case::kClosed},
        {"chunk size line without end",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(kMaxHttpLineLength + 2, '0'),
         Case::kError},
    };
    for (const Case& c : cases) {
        for (size_t piece : {size_t(1), size_t(4096), c.wire.size()}) {
            if (piece == 1 && c.wire.size() > 4096) continue;
            try {
                ParseAll(c.wire, piece);
                EXPECT_EQ(c.outcome, Case::kOk) << "case: " << c.name << " piece " << piece;
            } catch (const EHttpClosedGracefully& e) {
                EXPECT_EQ(c.outcome, Case::kClosed) << "case: " << c.name << ": " << e.what();
                EXPECT_EQ(e.Message(), L"Connection Closed Gracefully.");
            } catch (const EHttpError& e) {
                EXPECT_EQ(c.outcome, Case::kError) << "case: " << c.name << ": " << e.what();
            }
        }
    }
}

TEST(Reader, DestinationSizedAndCut) {
    struct Case {
        const char* name;
        std::string wire;
        std::string before;  // stream content before the GET
        int64_t position;    // where the GET starts writing
        std::string after;
    } cases[] = {
        {"longer old file is cut", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew", "old content", 0, "new"},
        {"prefix kept", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew", "keep|old content", 5, "keep|new"},
        {"short body cut at what arrived", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nab", "0123456789", 0, "ab"},
        {"chunked cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n1\r\nc\r\n0\r\n\r\n",
         "0123456789", 0, "abc"},
        {"until close cut", "HTTP/1.1 200 OK\r\n\r\nxy", "0123456789", 0, "xy"},
        {"empty body cuts too", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "0123456789", 0, ""},
    };
    for (const Case& c : cases) {
        TMemoryStream dest;
        dest.WriteBuffer(c.before.data(), static_cast<int64_t>(c.before.size()));
        dest.SetPosition(c.position);
        Parsed p = ParseAll(c.wire, 3, false, &dest);
        EXPECT_EQ(p.body, c.after) << "case: " << c.name;
        EXPECT_EQ(dest.Position(), static_cast<int64_t>(c.after.size())) << "case: " << c.name;
    }
}

// Records every size change, to see the destination sized ahead of each part.
class RecordingStream : public TMemoryStream {
public:
    std::vector<int64_t> sizes;
    void SetSize(int64_t size) override {
        sizes.push_back(size);
        TMemoryStream::SetSize(size);
    }
};

TEST(Reader, SizedAheadOfEachKnownPart) {
    const std::string wire = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n2\r\nef\r\n0\r\n\r\n";
    TMemoryByteSource source(reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
    THttpReader reader(source);
    THttpResponseHead head = ReadResponseHead(reader, 255);
    RecordingStream dest;
    dest.WriteBuffer("XY", 2);
    ReadBody(reader, PlanBody(head, false), &dest, {}, 255);
    EXPECT_EQ(dest.sizes, (std::vector<int64_t>{6, 8}));  // position + chunk length, then no cut needed

    // An announced length beyond the cap reserves only the cap.
    const std::string big = "HTTP/1.1 200 OK\r\nContent-Length: 9000000000000\r\n\r\nabc";
    TMemoryByteSource bigSource(reinterpret_cast<const uint8_t*>(big.data()), big.size());
    THttpReader bigReader(bigSource);
    THttpResponseHead bigHead = ReadResponseHead(bigReader, 255);
    RecordingStream bigDest;
    ReadBody(bigReader, PlanBody(bigHead, false), &bigDest, {}, 255);
    EXPECT_EQ(bigDest.sizes, (std::vector<int64_t>{kMaxPresize, 3}));
}

}  // namespace
