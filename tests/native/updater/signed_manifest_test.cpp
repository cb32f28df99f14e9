// Signed manifests natively: base64, SHA-256 and ECDSA from OpenSSL, the
// manifest's comment lines and fourth field, the key file, the serial store.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Pkcs8.h"
#include "Signer.h"
#include "framework/system/Classes.h"
#include "framework/system/CodePage.h"
#include "framework/system/FileSystem.h"
#include "updater/Base64.h"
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
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\r\n";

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
    std::string lf = SignManifestText("x y z\n", 500, std::nullopt, KeyA());
    std::string noBreak = good.substr(0, good.size() - 2);
    const std::string withoutSignature = good.substr(0, good.rfind("#signature"));
    std::string otherAlgorithm = good;
    otherAlgorithm.replace(otherAlgorithm.find("ecdsa-p256-sha256"), 5, "ecdsb");
    const std::string twoSerials = SignRaw("#serial 500\r\n#serial\t7\r\n" + kBody, KeyA());
    struct Case {
        const char* name;
        std::string raw;
        std::vector<P256PublicKey> keys;
        int64_t now;
        uint64_t highest;
        ManifestRefusal expected;
    } cases[] = {
        {"signed and current", good, {a}, 1000, 0, ManifestRefusal::None},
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

TEST(SignedManifest, EntriesNeedAWellFormedSha256) {
    const std::string sha(64, 'a');
    struct Case {
        const char* name;
        std::wstring text;
        std::vector<std::wstring> paths;
    } cases[] = {
        {"with sha256", L"u a.dll m " + Utf8ToWide(sha), {L"a.dll"}},
        {"no fourth field", L"u a.dll m", {}},
        {"upper case", L"u a.dll m " + Utf8ToWide(std::string(64, 'A')), {}},
        {"63 digits", L"u a.dll m " + Utf8ToWide(sha.substr(1)), {}},
        {"not hex", L"u a.dll m " + Utf8ToWide(std::string(63, 'a') + "g"), {}},
        {"fifth field ignored", L"u a.dll m " + Utf8ToWide(sha) + L" more", {L"a.dll"}},
        {"unsafe path still skipped", L"u ..\\a.dll m " + Utf8ToWide(sha), {}},
        {"comment lines", L"#serial 5\r\n# u a.dll m " + Utf8ToWide(sha), {}},
    };
    for (const auto& c : cases) {
        TStringList lines;
        lines.SetText(c.text);
        FileInfoList entries;
        ParseSignedManifestLines(lines, entries);
        ASSERT_EQ(entries.size(), c.paths.size()) << "case: " << c.name;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].filePath, c.paths[i]) << "case: " << c.name;
            EXPECT_EQ(entries[i].sha256, Utf8ToWide(sha)) << "case: " << c.name;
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
    EXPECT_EQ(Check(SignManifestText(kBody, 1, std::nullopt, KeyA()), {offCurve}), ManifestRefusal::BadSignature);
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
    EXPECT_EQ(Check(SignManifestText(kBody, 1, std::nullopt, again), {KeyA().PublicKey()}), ManifestRefusal::None);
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
