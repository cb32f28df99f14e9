#include "Pkcs8.h"

#include <algorithm>

#include "framework/system/Base64.h"

namespace {

// 1.2.840.10045.2.1 (EC public key) and 1.2.840.10045.3.1.7 (P-256).
const uint8_t kEcPublicKeyOid[] = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01};
const uint8_t kP256Oid[] = {0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};

const char kPemBegin[] = "-----BEGIN PRIVATE KEY-----";
const char kPemEnd[] = "-----END PRIVATE KEY-----";

struct Tlv {
    uint8_t tag = 0;
    const uint8_t* value = nullptr;
    size_t length = 0;
};

// Reads DER elements one after the other from a span.
class DerReader {
public:
    DerReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool AtEnd() const { return p_ == end_; }
    std::optional<Tlv> Next() {
        if (end_ - p_ < 2) return std::nullopt;
        Tlv tlv;
        tlv.tag = *p_++;
        size_t length = *p_++;
        if (length & 0x80) {
            size_t n = length & 0x7F;
            if (n == 0 || n > 2 || size_t(end_ - p_) < n) return std::nullopt;
            length = 0;
            for (size_t i = 0; i < n; ++i) length = length << 8 | *p_++;
        }
        if (size_t(end_ - p_) < length) return std::nullopt;
        tlv.value = p_;
        tlv.length = length;
        p_ += length;
        return tlv;
    }
    std::optional<Tlv> Expect(uint8_t tag) {
        auto tlv = Next();
        if (!tlv || tlv->tag != tag) return std::nullopt;
        return tlv;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

bool Equals(const Tlv& tlv, const uint8_t* data, size_t size) {
    return tlv.length == size && std::equal(data, data + size, tlv.value);
}

void Put(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& value) {
    out.push_back(tag);
    if (value.size() >= 0x80) {
        out.push_back(0x81);
    }
    out.push_back(static_cast<uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

}  // namespace

std::vector<uint8_t> EncodeP256Pkcs8(const P256KeyPair& key) {
    std::vector<uint8_t> algorithm, oid, ecKey, point, publicKey, inner, outer;
    Put(algorithm, 0x06, std::vector<uint8_t>(std::begin(kEcPublicKeyOid), std::end(kEcPublicKeyOid)));
    Put(algorithm, 0x06, std::vector<uint8_t>(std::begin(kP256Oid), std::end(kP256Oid)));
    point.push_back(0x00);  // no unused bits
    point.push_back(0x04);  // uncompressed
    point.insert(point.end(), key.publicPoint.begin(), key.publicPoint.end());
    Put(publicKey, 0x03, point);
    Put(ecKey, 0x02, {0x01});
    Put(ecKey, 0x04, std::vector<uint8_t>(key.d.begin(), key.d.end()));
    Put(ecKey, 0xA1, publicKey);
    Put(inner, 0x30, ecKey);
    Put(outer, 0x02, {0x00});
    Put(outer, 0x30, algorithm);
    Put(outer, 0x04, inner);
    std::vector<uint8_t> der;
    Put(der, 0x30, outer);
    return der;
}

std::optional<P256KeyPair> DecodeP256Pkcs8(const std::vector<uint8_t>& der) {
    DerReader top(der.data(), der.size());
    auto info = top.Expect(0x30);
    if (!info || !top.AtEnd()) return std::nullopt;
    DerReader fields(info->value, info->length);
    auto version = fields.Expect(0x02);
    auto algorithm = fields.Expect(0x30);
    auto privateKey = fields.Expect(0x04);
    if (!version || !algorithm || !privateKey || version->length != 1 || version->value[0] != 0) return std::nullopt;
    DerReader alg(algorithm->value, algorithm->length);
    auto algOid = alg.Expect(0x06);
    auto curveOid = alg.Expect(0x06);
    if (!algOid || !curveOid || !Equals(*algOid, kEcPublicKeyOid, sizeof kEcPublicKeyOid) ||
        !Equals(*curveOid, kP256Oid, sizeof kP256Oid))
        return std::nullopt;

    DerReader ecTop(privateKey->value, privateKey->length);
    auto ecKey = ecTop.Expect(0x30);
    if (!ecKey) return std::nullopt;
    DerReader ec(ecKey->value, ecKey->length);
    auto ecVersion = ec.Expect(0x02);
    auto d = ec.Expect(0x04);
    if (!ecVersion || ecVersion->length != 1 || ecVersion->value[0] != 1 || !d || d->length != 32) return std::nullopt;
    P256KeyPair key;
    std::copy(d->value, d->value + 32, key.d.begin());
    // Optional [0] parameters (the same curve), then [1] the public key.
    while (!ec.AtEnd()) {
        auto field = ec.Next();
        if (!field) return std::nullopt;
        if (field->tag == 0xA0) {
            DerReader params(field->value, field->length);
            auto oid = params.Expect(0x06);
            if (!oid || !Equals(*oid, kP256Oid, sizeof kP256Oid)) return std::nullopt;
        } else if (field->tag == 0xA1) {
            DerReader wrapped(field->value, field->length);
            auto bits = wrapped.Expect(0x03);
            if (!bits || bits->length != 66 || bits->value[0] != 0 || bits->value[1] != 4) return std::nullopt;
            std::copy(bits->value + 2, bits->value + 66, key.publicPoint.begin());
            return key;
        }
    }
    return std::nullopt;
}

std::string PemEncode(const std::vector<uint8_t>& der) {
    std::string b64 = Base64Encode(der.data(), der.size());
    std::string pem = std::string(kPemBegin) + "\n";
    for (size_t i = 0; i < b64.size(); i += 64) pem += b64.substr(i, 64) + "\n";
    return pem + kPemEnd + "\n";
}

std::optional<std::vector<uint8_t>> PemDecode(std::string_view pem) {
    size_t begin = pem.find(kPemBegin);
    if (begin == std::string_view::npos) return std::nullopt;
    begin += sizeof kPemBegin - 1;
    size_t end = pem.find(kPemEnd, begin);
    if (end == std::string_view::npos) return std::nullopt;
    std::string b64;
    for (char c : pem.substr(begin, end - begin))
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') b64 += c;
    return Base64Decode(b64);
}
