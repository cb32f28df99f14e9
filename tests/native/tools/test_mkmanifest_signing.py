"""mkmanifest's signing commands natively (OpenSSL): keys, signed manifests, checks."""
import hashlib
import os
import stat
import subprocess
import sys
import tempfile
import unittest

EXE = sys.argv.pop(1)


def run(*args):
    return subprocess.run([EXE, *args], capture_output=True)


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
        for url, path, md5, sha256 in entries:
            data = self.files[path.decode().replace("\\", "/")]
            self.assertEqual(md5.decode(), hashlib.md5(data).hexdigest())
            self.assertEqual(sha256.decode(), hashlib.sha256(data).hexdigest())
        said = run("verify", self.public, out)
        self.assertEqual(said.returncode, 0, said.stderr)
        self.assertIn(b"serial 77", said.stdout)
        self.assertIn(b"entries 2", said.stdout)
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

    def test_sign_an_existing_manifest_and_option_errors(self):
        with open(self.path("plain.txt"), "wb") as f:
            f.write(b"http://h/a a.dll %s %s" % (hashlib.md5(b"x").hexdigest().encode(),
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


if __name__ == "__main__":
    unittest.main()
