"""mkmanifest's signing commands natively (OpenSSL): keys, signed manifests, checks."""
import base64
import hashlib
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

EXE = sys.argv.pop(1)


def run(*args, **kwargs):
    return subprocess.run([EXE, *args], capture_output=True, **kwargs)


def der_to_raw(der):
    """r || s of an ECDSA-Sig-Value, for the signature line."""
    def integer(at):
        assert der[at] == 2
        length = der[at + 1]
        value = der[at + 2:at + 2 + length]
        return value.lstrip(b"\0").rjust(32, b"\0"), at + 2 + length
    assert der[0] == 0x30
    r, at = integer(2)
    s, _ = integer(at)
    return r + s


def sign_raw(text, key):
    """Any bytes with a signature line after them, signed by OpenSSL itself."""
    der = subprocess.run(["openssl", "dgst", "-sha256", "-sign", key], input=text, capture_output=True,
                         check=True).stdout
    return text + b"#signature ecdsa-p256-sha256 " + base64.b64encode(der_to_raw(der)) + b"\r\n"


def umask_in_child(mask):
    return lambda: os.umask(mask)


class Signing(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.release = os.path.join(self.dir, "release")
        self.files = {"a.dll": b"aaa", "sub/b.txt": "中文".encode()}
        for rel, data in self.files.items():
            path = os.path.join(self.release, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        self.key = os.path.join(self.dir, "key.pem")
        r = run("keygen", self.key)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.public = r.stdout.decode().strip()

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_keygen_writes_a_private_file_once(self):
        self.assertEqual(len(self.public), 88)
        self.assertEqual(stat.S_IMODE(os.stat(self.key).st_mode), 0o600)
        with open(self.key) as f:
            self.assertTrue(f.read().startswith("-----BEGIN PRIVATE KEY-----"))
        before = open(self.key, "rb").read()
        self.assertEqual(run("keygen", self.key).returncode, 1)
        self.assertEqual(open(self.key, "rb").read(), before)

    def test_keygen_creates_the_file_owner_only_and_follows_no_link(self):
        # Whatever the umask, the mode is 0600 in the very call that creates the file.
        for mask in (0, 0o022, 0o277):
            key = self.path("k%o.pem" % mask)
            r = run("keygen", key, preexec_fn=umask_in_child(mask))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(stat.S_IMODE(os.stat(key).st_mode), 0o600, "umask %o" % mask)
        # A dangling link where the key should go: nothing is written where it points.
        target = self.path("elsewhere.pem")
        os.symlink(target, self.path("link.pem"))
        self.assertEqual(run("keygen", self.path("link.pem")).returncode, 1)
        self.assertFalse(os.path.exists(target))

        # The call that creates the file already carries O_EXCL and 0600.
        if not shutil.which("strace"):
            self.skipTest("no strace")
        log = self.path("strace.log")
        key = self.path("traced.pem")
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")  # LeakSanitizer cannot run under ptrace
        traced = subprocess.run(["strace", "-f", "-e", "trace=open,openat,creat", "-o", log, EXE, "keygen", key],
                                capture_output=True, preexec_fn=umask_in_child(0), env=env)
        if traced.returncode != 0 and not os.path.exists(key):
            self.skipTest("strace cannot trace here: %s" % traced.stderr[-200:])
        calls = [l for l in open(log) if '"%s"' % key in l]
        self.assertEqual(len(calls), 1, calls)
        self.assertIn("O_CREAT", calls[0])
        self.assertIn("O_EXCL", calls[0])
        self.assertRegex(calls[0], r", 0600\)")

    def test_signed_manifest_layout_and_verify(self):
        out = self.path("m.txt")
        r = run("--sign", self.key, "--serial", "77", "--expires-in", "30", "-o", out, "http://h/r", self.release)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = open(out, "rb").read().split(b"\r\n")
        self.assertEqual(lines[0], b"#serial 77")
        self.assertTrue(lines[1].startswith(b"#expires "))
        self.assertTrue(lines[-2].startswith(b"#signature ecdsa-p256-sha256 "))
        self.assertEqual(lines[-1], b"")
        entries = [l.split(b" ") for l in lines if l and not l.startswith(b"#")]
        self.assertEqual(len(entries), 2)
        for url, path, md5, sha256, size in entries:
            data = self.files[path.decode().replace("\\", "/")]
            self.assertEqual(md5.decode(), hashlib.md5(data).hexdigest())
            self.assertEqual(sha256.decode(), hashlib.sha256(data).hexdigest())
            self.assertEqual(int(size), len(data))
        said = run("verify", self.public, out)
        self.assertEqual(said.returncode, 0, said.stderr)
        self.assertIn(b"serial 77\n", said.stdout)
        self.assertRegex(said.stdout, rb"expires \d+ \(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC\)\n")
        self.assertIn(b"entries 2 with SHA-256 and size\n", said.stdout)
        # One byte changed, or a stranger's key: refused.
        data = bytearray(open(out, "rb").read())
        data[data.index(b"a.dll")] ^= 1
        with open(self.path("bad.txt"), "wb") as f:
            f.write(data)
        self.assertEqual(run("verify", self.public, self.path("bad.txt")).returncode, 1)
        other = run("keygen", self.path("other.pem")).stdout.decode().strip()
        self.assertEqual(run("verify", other, out).returncode, 1)
        # Already signed: not signed twice.
        self.assertEqual(run("sign", self.key, out).returncode, 1)

    def test_default_expiry_is_thirty_days_and_a_manifest_without_one_is_refused(self):
        out = self.path("m.txt")
        before = int(time.time())
        self.assertEqual(run("--sign", self.key, "-o", out, "http://h/r", self.release).returncode, 0)
        after = int(time.time())
        text = open(out, "rb").read()
        serial = int(re.search(rb"^#serial (\d+)\r$", text, re.M).group(1))
        expires = int(re.search(rb"^#expires (\d+)\r$", text, re.M).group(1))
        self.assertTrue(before <= serial <= after)
        self.assertTrue(before + 30 * 86400 <= expires <= after + 30 * 86400)
        # Written by hand without "#expires": signed, but refused as the updater refuses it.
        unexpiring = sign_raw(b"#serial 5\r\nhttp://h/a a.dll %s %s 1\r\n" % (
            hashlib.md5(b"x").hexdigest().encode(), hashlib.sha256(b"x").hexdigest().encode()), self.key)
        with open(self.path("forever.txt"), "wb") as f:
            f.write(unexpiring)
        said = run("verify", self.public, self.path("forever.txt"))
        self.assertEqual(said.returncode, 1)
        self.assertIn(b"no expiry", said.stderr)

    def test_times_and_serials_past_32_bits(self):
        out = self.path("m.txt")
        r = run("--sign", self.key, "--serial", "18446744073709551615", "--expires-at", "4102444800", "-o", out,
                "http://h/r", self.release)
        self.assertEqual(r.returncode, 0, r.stderr)
        said = run("verify", self.public, out)
        self.assertEqual(said.returncode, 0, said.stderr)
        self.assertIn(b"serial 18446744073709551615\n", said.stdout)
        self.assertIn(b"expires 4102444800 (2100-01-01 00:00:00 UTC)\n", said.stdout)
        # 60 years of days from now lands past 2038 too.
        r = run("--sign", self.key, "--expires-in", "21900", "-o", out, "http://h/r", self.release)
        self.assertEqual(r.returncode, 0, r.stderr)
        expires = int(re.search(rb"^#expires (\d+)\r$", open(out, "rb").read(), re.M).group(1))
        self.assertGreater(expires, 2 ** 31)
        for serial in ("18446744073709551616", "99999999999999999999", "-1", "1e3"):
            self.assertEqual(run("--sign", self.key, "--serial", serial, "http://h", self.release).returncode, 2,
                             serial)
        self.assertEqual(run("--sign", self.key, "--expires-at", "9223372036854775808", "http://h",
                             self.release).returncode, 2)

    def test_verify_reads_the_signed_bytes_as_utf8(self):
        line = "http://h/a 数据库\\config.dat %s %s 1\r\n" % (hashlib.md5(b"x").hexdigest(),
                                                            hashlib.sha256(b"x").hexdigest())
        head = "#serial 5\r\n#expires 4102444800\r\n"
        for encoding, rc in (("utf-8", 0), ("gbk", 1)):
            with open(self.path(encoding + ".txt"), "wb") as f:
                f.write(sign_raw((head + line).encode(encoding), self.key))
            said = run("verify", self.public, self.path(encoding + ".txt"))
            self.assertEqual(said.returncode, rc, encoding)
            if rc:
                self.assertIn(b"not valid UTF-8", said.stderr)
            else:
                self.assertIn(b"entries 1 with SHA-256 and size", said.stdout)
        # sign does not put its name to what a checking updater would refuse.
        with open(self.path("plain-gbk.txt"), "wb") as f:
            f.write(line.encode("gbk"))
        self.assertEqual(run("sign", self.key, self.path("plain-gbk.txt")).returncode, 1)

    def test_sign_an_existing_manifest_and_option_errors(self):
        with open(self.path("plain.txt"), "wb") as f:
            f.write(b"http://h/a a.dll %s %s 1" % (hashlib.md5(b"x").hexdigest().encode(),
                                                   hashlib.sha256(b"x").hexdigest().encode()))
        r = run("sign", self.key, "--serial", "5", "--expires-at", "4102444800", self.path("plain.txt"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith(b"#serial 5\r\n#expires 4102444800\r\nhttp://h/a"))
        with open(self.path("signed.txt"), "wb") as f:
            f.write(r.stdout)
        self.assertIn(b"entries 1", run("verify", self.public + "," + self.public, self.path("signed.txt")).stdout)
        for args in (["--serial", "5", "http://h", self.release], ["--sign", self.key, "--serial", "x", "http://h",
                                                                   self.release],
                     ["--sign"], ["verify", "not-a-key", self.path("signed.txt")]):
            self.assertEqual(run(*args).returncode, 2, args)
        self.assertEqual(run("--sign", self.path("missing.pem"), "http://h", self.release).returncode, 1)

    def test_sign_fills_sizes_from_the_release_folder(self):
        md5 = {rel: hashlib.md5(data).hexdigest() for rel, data in self.files.items()}
        sha = {rel: hashlib.sha256(data).hexdigest() for rel, data in self.files.items()}
        # Three fields, four fields, and one complete entry that is kept as written.
        text = ("# by hand\n"
                "http://h/a a.dll %s\n"
                "http://h/b sub\\b.txt %s %s\n"
                "http://h/c c.bin %s %s 3\n" % (md5["a.dll"], md5["sub/b.txt"], sha["sub/b.txt"],
                                                hashlib.md5(b"ccc").hexdigest(), hashlib.sha256(b"ccc").hexdigest()))
        with open(self.path("plain.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        # Without the folder nothing is signed: the entries would be left out.
        r = run("sign", self.key, "-o", self.path("out.txt"), self.path("plain.txt"))
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(self.path("out.txt")))
        self.assertIn(b"a.dll", r.stderr)
        self.assertIn(b"sub\\b.txt", r.stderr)
        r = run("sign", self.key, "--release", self.release, "-o", self.path("out.txt"), self.path("plain.txt"))
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = open(self.path("out.txt"), "rb").read().split(b"\n")
        self.assertIn(("http://h/a a.dll %s %s 3" % (md5["a.dll"], sha["a.dll"])).encode(), lines)
        self.assertIn(("http://h/b sub\\b.txt %s %s %d" % (md5["sub/b.txt"], sha["sub/b.txt"],
                                                          len(self.files["sub/b.txt"]))).encode(), lines)
        self.assertIn(b"http://h/c c.bin %s %s 3" % (hashlib.md5(b"ccc").hexdigest().encode(),
                                                     hashlib.sha256(b"ccc").hexdigest().encode()), lines)
        said = run("verify", self.public, self.path("out.txt"))
        self.assertIn(b"entries 3 with SHA-256 and size", said.stdout, said.stderr)
        # A folder whose file is not the one the entry's MD5 names: refused.
        with open(os.path.join(self.release, "a.dll"), "wb") as f:
            f.write(b"changed")
        r = run("sign", self.key, "--release", self.release, self.path("plain.txt"))
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, b"")

    def test_verify_counts_entries_a_checking_updater_leaves_out(self):
        text = b"#serial 9\r\n#expires 4102444800\r\nhttp://h/a a.dll %s %s\r\n" % (
            hashlib.md5(b"x").hexdigest().encode(), hashlib.sha256(b"x").hexdigest().encode())
        with open(self.path("four.txt"), "wb") as f:
            f.write(sign_raw(text, self.key))
        said = run("verify", self.public, self.path("four.txt"))
        self.assertEqual(said.returncode, 0, said.stderr)
        self.assertIn(b"entries 0 with SHA-256 and size\n", said.stdout)
        self.assertIn(b"left out 1", said.stdout)


if __name__ == "__main__":
    unittest.main()
