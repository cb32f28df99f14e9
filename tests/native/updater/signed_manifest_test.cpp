// Signed manifests natively: base64, SHA-256 and ECDSA from OpenSSL, the
// manifest's comment lines and fourth field, the key file, the serial store.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// clang-format off
#include <aclapi.h>
#include <sddl.h>
// clang-format on
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KeyFile.h"
#include "Pkcs8.h"
#include "Signer.h"
#include "framework/system/CodePage.h"
#include "framework/system/ErrorsAndStrings.h"
#include "framework/system/FileSystem.h"
#include "framework/system/StreamsAndLists.h"
#include "framework/system/Base64.h"
#include "updater/Crypto.h"
#include "updater/FileDigest.h"
#include "updater/ManifestTrust.h"
#include "updater/SignedManifest.h"

namespace {

const ManifestSigner& KeyA() {
    static ManifestSigner key = ManifestSigner::Generate();
    return key;
}
const ManifestSigner& KeyB() {
    static ManifestSigner key = ManifestSigner::Generate();
    return key;
}

const std::string kBody =
    "# release\r\nhttp://h/a a.dll 0123456789abcdef0123456789abcdef "
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad 3\r\n";

std::string Sha256Hex(const std::string& s) {
    auto d = Sha256Of(s.data(), s.size());
    return HexText(d.data(), d.size());
}

// Any text with a signature line after it, for texts the signer would not write.
std::string SignRaw(const std::string& text, const ManifestSigner& key) {
    auto signature = key.Sign(Sha256Of(text.data(), text.size()));
    return text + "#signature ecdsa-p256-sha256 " + Base64Encode(signature.data(), signature.size()) + "\r\n";
}

ManifestRefusal Check(const std::string& raw, std::vector<P256PublicKey> keys, int64_t now = 1000,
                      uint64_t highest = 0) {
    SignedManifestInfo info;
    return CheckSignedManifest(raw, keys, now, highest, info);
}

}  // namespace

TEST(Base64, EncodesAndDecodesStrictly) {
    const char* vectors[][2] = {{"", ""},
                                {"f", "Zg=="},
                                {"fo", "Zm8="},
                                {"foo", "Zm9v"},
                                {"foob", "Zm9vYg=="},
                                {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        std::string plain = v[0];
        EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()), v[1])
            << "case: " << plain;
        auto back = Base64Decode(v[1]);
        ASSERT_TRUE(back) << "case: " << v[1];
        EXPECT_EQ(std::string(back->begin(), back->end()), plain) << "case: " << v[1];
    }
    for (const char* bad : {"Zg=", "Zh==", "Zm9=", "Z===", "====", "Zm9v\n", "Zg==Zg==", "Zm9$", " Zm9v", "Zm=v"})
        EXPECT_FALSE(Base64Decode(bad)) << "case: " << bad;
}

TEST(Sha256, StandardVectorsAndSplitUpdates) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(Sha256Hex(two), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    for (size_t cut = 0; cut <= two.size(); ++cut) {
        Sha256Hasher h;
        h.Update(two.data(), cut);
        h.Update(two.data() + cut, two.size() - cut);
        auto d = h.Final();
        ASSERT_EQ(HexText(d.data(), d.size()), Sha256Hex(two)) << "case: split at " << cut;
    }
}

TEST(SignedManifest, AcceptsWhatTheSignerWroteAndRefusesEachFault) {
    const auto a = KeyA().PublicKey(), b = KeyB().PublicKey();
    const std::string good = SignManifestText(kBody, 500, 2000, KeyA());
    const std::string byB = SignManifestText(kBody, 500, 2000, KeyB());
    std::string lf = SignManifestText("x y z\n", 500, 2000, KeyA());
    std::string noBreak = good.substr(0, good.size() - 2);
    const std::string withoutSignature = good.substr(0, good.rfind("#signature"));
    std::string otherAlgorithm = good;
    otherAlgorithm.replace(otherAlgorithm.find("ecdsa-p256-sha256"), 5, "ecdsb");
    const std::string twoSerials = SignRaw("#serial 500\r\n#serial\t7\r\n" + kBody, KeyA());
    // A path in GBK: a signature over it is sound, but it is not the UTF-8 the updater reads.
    const std::string gbkPath = "http://h/a \xca\xfd\xbe\xdd\xbf\xe2\\config.dat m s 1\r\n";
    const std::string chinesePath = "http://h/a \xe6\x95\xb0\xe6\x8d\xae\xe5\xba\x93\\config.dat m s 1\r\n";
    const int64_t past2038 = int64_t{1} << 31, in2100 = 4102444800;
    struct Case {
        const char* name;
        std::string raw;
        std::vector<P256PublicKey> keys;
        int64_t now;
        uint64_t highest;
        ManifestRefusal expected;
    } cases[] = {
        {"signed and current", good, {a}, 1000, 0, ManifestRefusal::None},
        {"no expiry", SignManifestText(kBody, 500, std::nullopt, KeyA()), {a}, 1000, 0, ManifestRefusal::NoExpires},
        {"no expiry, signed by a stranger",
         SignManifestText(kBody, 500, std::nullopt, KeyB()),
         {a},
         1000,
         0,
         ManifestRefusal::BadSignature},
        {"UTF-8 path", SignManifestText(chinesePath, 500, 2000, KeyA()), {a}, 1000, 0, ManifestRefusal::None},
        {"GBK path", SignManifestText(gbkPath, 500, 2000, KeyA()), {a}, 1000, 0, ManifestRefusal::NotUtf8},
        {"overlong slash",
         SignManifestText("a \xc0\xaf b\r\n", 500, 2000, KeyA()),
         {a},
         1000,
         0,
         ManifestRefusal::NotUtf8},
        {"surrogate",
         SignManifestText("a \xed\xa0\x80 b\r\n", 500, 2000, KeyA()),
         {a},
         1000,
         0,
         ManifestRefusal::NotUtf8},
        {"past U+10FFFF",
         SignManifestText("a \xf4\x90\x80\x80 b\r\n", 500, 2000, KeyA()),
         {a},
         1000,
         0,
         ManifestRefusal::NotUtf8},
        {"cut sequence at the end",
         SignManifestText("a b \xe6\x95", 500, 2000, KeyA()),
         {a},
         1000,
         0,
         ManifestRefusal::NotUtf8},
        {"2100 expiry read past 2038",
         SignManifestText(kBody, 500, in2100, KeyA()),
         {a},
         past2038,
         0,
         ManifestRefusal::None},
        {"2100 expiry reached", SignManifestText(kBody, 500, in2100, KeyA()), {a}, in2100, 0, ManifestRefusal::Expired},
        {"serial of a 2100 clock",
         SignManifestText(kBody, uint64_t(in2100), in2100 + 1, KeyA()),
         {a},
         in2100,
         uint64_t(in2100),
         ManifestRefusal::None},
        {"second key of a rotation", byB, {a, b}, 1000, 0, ManifestRefusal::None},
        {"line feeds only, no expiry", lf, {a}, 1000, 0, ManifestRefusal::None},
        {"no break after the signature", noBreak, {a}, 1000, 0, ManifestRefusal::None},
        {"same serial again", good, {a}, 1000, 500, ManifestRefusal::None},
        {"unsigned", withoutSignature, {a}, 1000, 0, ManifestRefusal::Unsigned},
        {"signature not last", good + "http://evil/x x.dll m s\r\n", {a}, 1000, 0, ManifestRefusal::Unsigned},
        {"another key", byB, {a}, 1000, 0, ManifestRefusal::BadSignature},
        {"other algorithm", otherAlgorithm, {a}, 1000, 0, ManifestRefusal::BadSignatureLine},
        {"expired", good, {a}, 2000, 0, ManifestRefusal::Expired},
        {"older serial", good, {a}, 1000, 501, ManifestRefusal::OlderSerial},
        {"two serials", twoSerials, {a}, 1000, 0, ManifestRefusal::DuplicateSerial},
        {"empty", "", {a}, 1000, 0, ManifestRefusal::Unsigned},
        {"no serial", SignRaw(kBody, KeyA()), {a}, 1000, 0, ManifestRefusal::NoSerial},
        {"serial too large",
         SignRaw("#serial 18446744073709551616\r\n" + kBody, KeyA()),
         {a},
         1000,
         0,
         ManifestRefusal::NoSerial},
        {"two expiries",
         SignRaw("#serial 1\r\n#expires 9000\n#expires 9001\n" + kBody, KeyA()),
         {a},
         1000,
         0,
         ManifestRefusal::BadExpires},
        {"tabs and trailing blanks",
         SignRaw("#serial\t 9 \r#expires 9000\t\r" + kBody, KeyA()),
         {a},
         1000,
         10,
         ManifestRefusal::OlderSerial},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.raw, c.keys, c.now, c.highest), c.expected) << "case: " << c.name;
}

TEST(SignedManifest, EveryFlippedByteIsRefused) {
    const std::string good = SignManifestText(kBody, 42, 5000, KeyA());
    for (size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        // The line break after the signature is outside what is signed; CR^1 is
        // 0x0C (a form feed ending the signature's value) and LF^1 a tab.
        if (i >= good.size() - 2) continue;
        EXPECT_NE(Check(bad, {KeyA().PublicKey()}), ManifestRefusal::None) << "case: byte " << i;
    }
}

TEST(SignedManifest, EntriesNeedAWellFormedSha256AndSize) {
    const std::wstring sha = Utf8ToWide(std::string(64, 'a'));
    struct Case {
        const char* name;
        std::wstring text;
        int64_t size;  // -1: the entry is left out
    } cases[] = {
        {"with sha256 and size", L"u a.dll m " + sha + L" 12", 12},
        {"empty file", L"u a.dll m " + sha + L" 0", 0},
        {"largest size", L"u a.dll m " + sha + L" 9223372036854775807", INT64_C(9223372036854775807)},
        {"sixth field ignored", L"u a.dll m " + sha + L" 12 more", 12},
        {"tab before the size", L"u a.dll m " + sha + L"\t12", 12},
        {"no fourth field", L"u a.dll m", -1},
        {"no fifth field", L"u a.dll m " + sha, -1},
        {"upper case", L"u a.dll m " + Utf8ToWide(std::string(64, 'A')) + L" 1", -1},
        {"63 digits", L"u a.dll m " + sha.substr(1) + L" 1", -1},
        {"not hex", L"u a.dll m " + sha.substr(1) + L"g 1", -1},
        {"size past 2^63-1", L"u a.dll m " + sha + L" 9223372036854775808", -1},
        {"size of 20 digits", L"u a.dll m " + sha + L" 18446744073709551615", -1},
        {"negative size", L"u a.dll m " + sha + L" -1", -1},
        {"signed size", L"u a.dll m " + sha + L" +1", -1},
        {"leading zero", L"u a.dll m " + sha + L" 012", -1},
        {"size with a unit", L"u a.dll m " + sha + L" 12k", -1},
        {"hexadecimal size", L"u a.dll m " + sha + L" 0x10", -1},
        {"size after a NUL", L"u a.dll m " + sha + std::wstring(1, L'\0') + L" 12", -1},
        {"unsafe path still skipped", L"u ..\\a.dll m " + sha + L" 1", -1},
        {"comment line", L"# u a.dll m " + sha + L" 1", -1},
    };
    for (const auto& c : cases) {
        TStringList lines;
        lines.Add(c.text);
        FileInfoList byLine, byText;
        ParseSignedManifestLines(lines, byLine);
        // The whole text in one pass, between other lines, reads the same entry.
        ParseSignedManifestText("#serial 1\r\n" + WideToAnsi(c.text) + "\r\n\r\n", byText);
        for (const FileInfoList* entries : {&byLine, &byText}) {
            const char* how = entries == &byLine ? " (lines)" : " (text)";
            ASSERT_EQ(entries->size(), c.size < 0 ? 0u : 1u) << "case: " << c.name << how;
            if (entries->empty()) continue;
            EXPECT_EQ((*entries)[0].filePath, L"a.dll") << "case: " << c.name << how;
            EXPECT_EQ((*entries)[0].sha256, sha) << "case: " << c.name << how;
            EXPECT_EQ((*entries)[0].signedSize, c.size) << "case: " << c.name << how;
        }
    }
}

TEST(SignedManifest, PublicKeysOfTheBuildSetting) {
    std::string a = PublicKeyText(KeyA().PublicKey()), b = PublicKeyText(KeyB().PublicKey());
    auto keys = ParsePublicKeys(a + ", " + b + "\n");
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[1], KeyB().PublicKey());
    for (std::string bad : {std::string(), std::string(" , "), a.substr(4), a + "," + "Zm9v"})
        EXPECT_FALSE(ParsePublicKeys(bad)) << "case: '" << bad << "'";
    // A point that is not on the curve never verifies.
    P256PublicKey offCurve{};
    offCurve[63] = 1;
    EXPECT_EQ(Check(SignManifestText(kBody, 1, 2000, KeyA()), {offCurve}), ManifestRefusal::BadSignature);
}

TEST(KeyFile, Pkcs8OfEitherSignerReadsBackAsTheSameKey) {
    std::string pem = KeyA().PrivateKeyPem();
    ASSERT_NE(pem.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    auto der = PemDecode(pem);
    ASSERT_TRUE(der);
    auto pair = DecodeP256Pkcs8(*der);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->publicPoint, KeyA().PublicKey());
    // What the CNG signer writes (EncodeP256Pkcs8), the signer of this build reads back.
    ManifestSigner again = ManifestSigner::FromPem(PemEncode(EncodeP256Pkcs8(*pair)));
    EXPECT_EQ(again.PublicKey(), KeyA().PublicKey());
    EXPECT_EQ(Check(SignManifestText(kBody, 1, 2000, again), {KeyA().PublicKey()}), ManifestRefusal::None);
    EXPECT_EQ(EncodeP256Pkcs8(*pair), *der);
    for (size_t cut : {size_t(0), size_t(10), der->size() - 1}) {
        std::vector<uint8_t> part(der->begin(), der->begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(DecodeP256Pkcs8(part)) << "case: cut at " << cut;
    }
    EXPECT_THROW(ManifestSigner::FromPem("not a key"), ECryptoError);
}

TEST(SignerText, RefusesABodyThatIsSignedAlready) {
    std::string once = SignManifestText(kBody, 1, std::nullopt, KeyA());
    EXPECT_THROW(SignManifestText(once, 2, std::nullopt, KeyA()), ECryptoError);
    EXPECT_NO_THROW(SignManifestText("#serialized by hand\r\n" + kBody, 2, std::nullopt, KeyA()));
}

class SerialStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            std::string(TEST_BINARY_DIR) + "/serial_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ForceDirectories(Utf8ToWide(dir));
    }
    void Put(const char* name, const std::string& text) {
        TFileStream f(Utf8ToWide(dir + "/" + name), fmCreate);
        f.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    }
    std::string dir;
};

TEST_F(SerialStore, NeverLowersAndSurvivesACutWrite) {
    EXPECT_EQ(ReadAcceptedSerial(Utf8ToWide(dir)), 0u);
    EXPECT_TRUE(WriteAcceptedSerial(Utf8ToWide(dir), 18446744073709551615ull));
    EXPECT_EQ(ReadAcceptedSerial(Utf8ToWide(dir)), 18446744073709551615ull);
    EXPECT_TRUE(WriteAcceptedSerial(Utf8ToWide(dir), 3));
    EXPECT_EQ(ReadAcceptedSerial(Utf8ToWide(dir)), 18446744073709551615ull);
    Put("updater.serial", "garbage");
    EXPECT_EQ(ReadAcceptedSerial(Utf8ToWide(dir)), 0u);
    // A write cut short between the two files: the higher one counts.
    Put("updater.serial", "10\r\n");
    Put("updater.serial.new", "12\r\n");
    EXPECT_EQ(ReadAcceptedSerial(Utf8ToWide(dir)), 12u);
    EXPECT_TRUE(WriteAcceptedSerial(Utf8ToWide(dir), 20));
    EXPECT_EQ(ReadAcceptedSerial(Utf8ToWide(dir)), 20u);
    EXPECT_FALSE(FileExists(Utf8ToWide(dir + "/updater.serial.new")));
}

TEST_F(SerialStore, FileDigestNeedsBothDigestsWithKeys) {
    Put("f.bin", "abc");
    std::wstring path = Utf8ToWide(dir + "/f.bin");
    FileInfo entry{L"u", L"f.bin", L"900150983cd24fb0d6963f7d28e17f72", 0};
    EXPECT_TRUE(FileMatchesEntry(path, entry, false));
    EXPECT_FALSE(FileMatchesEntry(path, entry, true));  // no SHA-256 to vouch for it
    entry.sha256 = Utf8ToWide(Sha256Hex("abc"));
    EXPECT_TRUE(FileMatchesEntry(path, entry, true));
    entry.sha256 = Utf8ToWide(Sha256Hex("abd"));
    EXPECT_FALSE(FileMatchesEntry(path, entry, true));
    EXPECT_TRUE(FileMatchesEntry(path, entry, false));
    EXPECT_FALSE(FileMatchesEntry(Utf8ToWide(dir + "/missing"), entry, true));
}

// Only a file that is truly not there may be told apart as missing: a staged
// file that is there but not the release must still count as differing, so
// that it is removed and never reused.
TEST_F(SerialStore, FileCheckTellsMissingFromDifferingAndGivesTheSizeHashed) {
    Put("f.bin", "abcdef");
    std::filesystem::create_directories(dir + "/folder.bin");
    FileInfo entry{L"u", L"f.bin", L"e80b5017098950fc58aad83c8c14978e", 0};
    entry.sha256 = Utf8ToWide(Sha256Hex("abcdef"));
    FileInfo other = entry;
    other.md5 = L"900150983cd24fb0d6963f7d28e17f72";
    FileInfo noSha = entry;
    noSha.sha256.clear();
    const struct {
        const char* name;
        const FileInfo* entry;
        bool keys;
        FileCheck want;
    } cases[] = {
        {"f.bin", &entry, false, FileCheck::Matches},
        {"f.bin", &entry, true, FileCheck::Matches},
        {"f.bin", &other, false, FileCheck::Differs},
        {"f.bin", &noSha, true, FileCheck::Differs},
        {"missing.bin", &entry, true, FileCheck::Missing},
        {"no-such-folder/f.bin", &entry, false, FileCheck::Missing},
        {"folder.bin", &entry, false, FileCheck::Differs},
    };
    for (const auto& c : cases) {
        int64_t size = -1;
        EXPECT_EQ(CheckFileAgainstEntry(Utf8ToWide(dir + "/" + c.name), *c.entry, c.keys, &size), c.want)
            << c.name << " keys " << c.keys;
        EXPECT_EQ(size, c.want == FileCheck::Matches ? 6 : -1) << c.name;
    }
}

TEST_F(SerialStore, TheBuildFloorHoldsOnAFreshInstallAndTheStoredSerialAboveIt) {
    const std::string manifest = SignManifestText(kBody, 600, 2000, KeyA());
    struct Case {
        const char* name;
        uint64_t floor;
        const char* stored;  // updater.serial, or none
        ManifestRefusal expected;
    } cases[] = {
        {"fresh install, serial under the floor", 601, nullptr, ManifestRefusal::OlderSerial},
        {"fresh install, serial at the floor", 600, nullptr, ManifestRefusal::None},
        {"stored serial above the floor wins", 100, "601\r\n", ManifestRefusal::OlderSerial},
        {"floor above a lower stored serial", 601, "100\r\n", ManifestRefusal::OlderSerial},
        {"both below", 599, "599\r\n", ManifestRefusal::None},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir + "/updater.serial");
        if (c.stored) Put("updater.serial", c.stored);
        ManifestTrust trust({KeyA().PublicKey()}, c.floor);
        trust.SetNow(1000);
        try {
            trust.Verify(manifest, "text/plain", Utf8ToWide(dir));
        } catch (const EManifestRefused& refused) {
            EXPECT_EQ(refused.Refusal(), trust.LastRefusal()) << "case: " << c.name;
        }
        EXPECT_EQ(trust.LastRefusal(), c.expected) << "case: " << c.name;
    }
}

TEST(ManifestTrust, SignedBytesAreReadAsUtf8WhateverTheContentType) {
    // 数据库\config.dat; read as GBK, the backslash would vanish into the last character.
    const std::string body = "http://h/a \xe6\x95\xb0\xe6\x8d\xae\xe5\xba\x93\\config.dat m s 1\r\n";
    const std::string manifest = SignManifestText(body, 7, 2000, KeyA());
    ManifestTrust trust({KeyA().PublicKey()});
    trust.SetNow(1000);
    const std::wstring dir = Utf8ToWide(TEST_BINARY_DIR);
    for (const char* type : {"text/plain; charset=gbk", "text/plain; charset=iso-8859-1", "text/plain", ""}) {
        std::wstring text = trust.Verify(manifest, type, dir);
        EXPECT_NE(text.find(L"\u6570\u636e\u5e93\\config.dat"), std::wstring::npos) << "case: " << type;
    }
    // What a publisher signed in GBK is refused, whatever charset the server names.
    const std::string gbk = SignManifestText("http://h/a \xca\xfd\xbe\xdd\\c.dat m s 1\r\n", 7, 2000, KeyA());
    for (const char* type : {"text/plain; charset=gbk", ""}) {
        EXPECT_THROW(trust.Verify(gbk, type, dir), EManifestRefused) << "case: " << type;
        EXPECT_EQ(trust.LastRefusal(), ManifestRefusal::NotUtf8) << "case: " << type;
    }
}

class KeyFileCreation : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(TEST_BINARY_DIR) / "keyfile";
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(dir);
    }
    std::string Path(const char* name) const { return (dir / name).u8string(); }
    static std::string Content(const std::string& path) {
        std::ifstream f(std::filesystem::u8path(path), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::filesystem::path dir;
};

TEST_F(KeyFileCreation, AnExistingNameIsNeverOpened) {
    std::string error;
    const std::string key = Path("key.pem");
    ASSERT_TRUE(CreateOwnerOnlyFile(key, "first", error)) << error;
    EXPECT_FALSE(CreateOwnerOnlyFile(key, "second", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Content(key), "first");
}

#ifdef _WIN32
TEST_F(KeyFileCreation, TheDaclGrantsTheCurrentUserAlone) {
    std::string error;
    const std::string key = Path("\xe5\xaf\x86\xe9\x92\xa5.pem");  // a Chinese name, as a publisher may choose
    ASSERT_TRUE(CreateOwnerOnlyFile(key, "secret", error)) << error;
    EXPECT_EQ(Content(key), "secret");

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
    CloseHandle(token);
    PSID me = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;

    HANDLE file = CreateFileW(Utf8ToWide(key).c_str(), READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    DWORD rc = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                               nullptr, &dacl, nullptr, &sd);
    CloseHandle(file);
    ASSERT_EQ(rc, static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr) << "a null DACL grants everyone everything";
    EXPECT_TRUE(EqualSid(owner, me));
    // Wine keeps no security descriptor of its own for a file and reports the
    // one it derives from the Unix mode, which adds LocalSystem; Windows
    // returns the single entry the file was created with. Either way, nobody
    // but the user (and the system itself) may open the key.
    PSID system = nullptr;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system));
    bool userHasAll = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = reinterpret_cast<PSID>(&allowed->SidStart);
        char* text = nullptr;
        ConvertSidToStringSidA(sid, &text);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << "case: ACE " << i << " " << text;
        EXPECT_TRUE(EqualSid(sid, me) || EqualSid(sid, system)) << "case: ACE " << i << " grants " << text;
        if (EqualSid(sid, me) && (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS) userHasAll = true;
        LocalFree(text);
    }
    EXPECT_TRUE(userHasAll);
    FreeSid(system);
    LocalFree(sd);
}
#else
TEST_F(KeyFileCreation, ModeIsOwnerOnlyWhateverTheUmask) {
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        const mode_t before = ::umask(mask);
        std::string error;
        const std::string key = Path(("key-" + std::to_string(mask) + ".pem").c_str());
        const bool created = CreateOwnerOnlyFile(key, "secret", error);
        ::umask(before);
        ASSERT_TRUE(created) << "case: umask " << mask << ": " << error;
        struct stat st {};
        ASSERT_EQ(::stat(key.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "case: umask " << mask;
        EXPECT_EQ(Content(key), "secret") << "case: umask " << mask;
    }
}

TEST_F(KeyFileCreation, ALinkAtTheNameIsNotFollowed) {
    const std::string target = Path("elsewhere.pem"), link = Path("key.pem");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    std::string error;
    EXPECT_FALSE(CreateOwnerOnlyFile(link, "secret", error));
    EXPECT_FALSE(std::filesystem::exists(target)) << "the key went where the link points";
}
#endif

TEST(SignedManifest, TheClockIsUnixTimeInSixtyFourBits) {
    static_assert(sizeof(UnixTimeNow()) == 8, "expiry and serial defaults are compared past 2038");
    const int64_t system =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The same clock as the system's, not a count from some other epoch.
    EXPECT_LT(std::llabs(UnixTimeNow() - system), 600);
}
