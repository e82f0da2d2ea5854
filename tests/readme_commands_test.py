#!/usr/bin/env python3
"""Runs every shell block of the README, word for word, as a new user would: in a scratch copy of
the repository, with a scratch home folder and a private X server, in the order the README gives
them. A block the README marks "not run by the README test" is left out with its reason; nothing
else is. A block that starts the window is ended by closing the program the way the desktop does
(SIGTERM), which saves like a confirmed Quit. After some blocks the test looks at what they left.

Usage: readme_commands_test.py SOURCE_DIR"""
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import base64
import socket
import urllib.request

BLOCK = re.compile(r"(?:<!-- (not run by the README test: [^>]*) -->\n)?[ ]*```sh\n(.*?)\n[ ]*```", re.S)
BUILD_TIMEOUT_S = 900
NOBODY = 65534


def readme_blocks(readme):
    blocks = []
    for match in BLOCK.finditer(readme):
        lines = [line.strip() for line in match.group(2).splitlines()]
        blocks.append((match.group(1), "\n".join(lines)))
    return blocks


MAN_PAGES = ("packaging/peoplex.1", "convert/peoplex-convert.1")
# The folder of the repository a page's examples run in; the others run at its top.
DOC_FOLDERS = {"printer.md": "build/dist"}


def man_page_examples(page):
    """The commands of a man page's EXAMPLES section, in order: each `.Dl $ ...` line and each
    literal block whose first line starts with "$ ", the mdoc escapes read as the text they show."""
    section = page.split(".Sh EXAMPLES", 1)[1].split("\n.Sh ", 1)[0]
    examples = []
    for one_line, block in re.findall(r"^\.Dl \$ ([^\n]*)$|^\.Bd -literal[^\n]*\n(.*?)\n\.Ed", section, re.S | re.M):
        if one_line:
            text = one_line
        else:
            lines = [line.strip() for line in block.splitlines()]
            if not lines or not lines[0].startswith("$ "):
                continue
            text = "\n".join(lines)[2:]
        examples.append(text.replace("\\e", "\\").replace("\\-", "-").replace("\\&", ""))
    return examples


def copy_repository(source, target):
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True)
    if listed.returncode != 0:
        shutil.copytree(source, target, symlinks=True,
                        ignore=shutil.ignore_patterns("build*", "run", ".git"))
        return
    for name in filter(None, listed.stdout.decode().split("\0")):
        origin = os.path.join(source, name)
        if not os.path.lexists(origin):
            continue
        destination = os.path.join(target, name)
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        shutil.copy2(origin, destination, follow_symlinks=False)


def start_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def programs_under(folder):
    """Process ids of running Peoplex programs whose binary lies under `folder`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.readlink(f"/proc/{entry}/exe")
        except OSError:
            continue
        if exe.startswith(folder) and os.path.basename(exe) == "peoplex":
            found.append(int(entry))
    return found


def window_shown(env):
    result = subprocess.run(["xdotool", "search", "--name", "Peoplex v2.0"], env=env,
                            capture_output=True)
    return result.returncode == 0 and result.stdout.strip() != b""


def run_block(text, cwd, env, scratch, usb_stick=None):
    """Runs one block to its end; a window it opens is closed once it shows. Returns the status.
    With `usb_stick` (a data file's bytes) the block sees a stick at /media/usb holding it as
    contacts/peoplex.dat: a folder of a mount namespace of its own, the machine's /media untouched."""
    argv = ["bash", "-e", "-c", text]
    if usb_stick is not None:
        stick = os.path.join(scratch, "usb-stick")
        os.makedirs(os.path.join(stick, "contacts"), exist_ok=True)
        pathlib.Path(stick, "contacts", "peoplex.dat").write_bytes(usb_stick)
        argv = ["unshare", "--mount", "--propagation", "private", "bash", "-e", "-c",
                'mkdir -p /media && mount -t tmpfs tmpfs /media && mkdir /media/usb && mount --bind "$0" /media/usb '
                '&& exec bash -e -c "$1"', stick, text]
    block = subprocess.Popen(argv, cwd=cwd, env=env)
    deadline = time.monotonic() + BUILD_TIMEOUT_S
    while block.poll() is None:
        if time.monotonic() > deadline:
            block.kill()
            raise RuntimeError(f"did not end within {BUILD_TIMEOUT_S} s: {text}")
        if window_shown(env):
            time.sleep(0.3)
            for pid in programs_under(scratch):
                os.kill(pid, signal.SIGTERM)
        time.sleep(0.2)
    return block.returncode


# The README's vdirsyncer settings name a CardDAV server of the user's; the test's stands in for it.
README_SERVER_URL = "https://cloud.example.org/remote.php/dav/addressbooks/users/ana/contacts/"
MKCOL_BODY = (b'<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav">'
              b"<D:set><D:prop><D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype>"
              b"</D:prop></D:set></D:mkcol>")


class CardServer:
    """A private Radicale on 127.0.0.1 with the address book /ana/contacts/, no authentication."""

    def __init__(self, scratch):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        self.folder = os.path.join(scratch, "radicale")
        config = os.path.join(scratch, "radicale.conf")
        pathlib.Path(config).write_text(
            f"[server]\nhosts = 127.0.0.1:{port}\n[auth]\ntype = none\n[storage]\n"
            f"filesystem_folder = {self.folder}\n[rights]\ntype = owner_only\n")
        self.url = f"http://127.0.0.1:{port}/ana/contacts/"
        self.process = subprocess.Popen(["radicale", "--config", config],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("Radicale did not start")
                time.sleep(0.05)
        self.request("MKCOL", self.url, MKCOL_BODY, "application/xml")

    def request(self, method, url, body=None, content_type=None):
        headers = {"Authorization": "Basic " + base64.b64encode(b"ana:app password").decode()}
        if content_type:
            headers["Content-Type"] = content_type
        urllib.request.urlopen(urllib.request.Request(url, data=body, method=method, headers=headers)).close()

    def put(self, name, card):
        self.request("PUT", self.url + name, card, "text/vcard")

    def cards(self):
        folder = pathlib.Path(self.folder, "collection-root", "ana", "contacts")
        return sorted(path.read_text(encoding="utf-8") for path in folder.glob("*.vcf"))

    def stop(self):
        self.process.kill()
        self.process.wait()


def readme_vdirsyncer_config(readme):
    section = readme[readme.index("## Sync with a phone"):]
    return re.search(r"```ini\n(.*?)```", section, re.S).group(1)


def records(path):
    data = pathlib.Path(path).read_bytes()
    names = []
    for at in range(0, len(data) - len(data) % 104, 104):
        length = min(data[at], 28)
        names.append(data[at + 1:at + 1 + length].decode("cp437"))
    return names


def owners_under(folder):
    owners = set()
    for root, folders, files in os.walk(folder):
        for name in folders + files:
            owners.add(os.lstat(os.path.join(root, name)).st_uid)
    return owners


def main(source):
    readme = pathlib.Path(source, "README.md").read_text(encoding="utf-8")
    blocks = readme_blocks(readme)
    failures = []
    scratch = tempfile.mkdtemp(prefix="peoplex-readme-")
    server = None
    cards = None
    try:
        repository = os.path.join(scratch, "peoplex")
        home = os.path.join(scratch, "home")
        installed = os.path.join(scratch, "installed")
        os.makedirs(home)
        copy_repository(source, repository)
        # A checkout of someone else's: a run as root hands the folders it makes back to them.
        if os.geteuid() == 0:
            for root, folders, files in os.walk(repository):
                for name in folders + files:
                    os.lchown(os.path.join(root, name), NOBODY, NOBODY)
            os.lchown(repository, NOBODY, NOBODY)
        server, display = start_x_server()
        env = {"PATH": os.path.join(installed, "usr", "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": home, "LANG": "C.UTF-8", "DISPLAY": display}
        # What a user brings along for the blocks that need it: a phone's vCard file, and the data
        # file of an old machine, in the folders the README names.
        shutil.copy(os.path.join(source, "tests", "convert", "data", "phone-2.1-quoted-printable-photo.vcf"),
                    os.path.join(home, "Contacts.vcf"))
        def field(text, size):
            return bytes([len(text)]) + text.ljust(size, b"\0")
        old = field(b"Old Peoplex", 28) + field(b"Brno", 22) + field(b"Dlouha 1", 35) + field(b"123", 15)
        os.makedirs(os.path.join(home, "Downloads"))
        pathlib.Path(home, "Downloads", "PEOPLEX.DAT").write_bytes(old)
        # For the converter's man page: a web mail's CSV export, some cards, an abook address book.
        shutil.copy(os.path.join(source, "tests", "convert", "data", "google-contacts.csv"),
                    os.path.join(home, "contacts.csv"))
        shutil.copy(os.path.join(source, "tests", "convert", "data", "webmail-3.0-groups.vcf"),
                    os.path.join(home, "cards.vcf"))
        os.makedirs(os.path.join(home, ".abook"))
        pathlib.Path(home, ".abook", "addressbook").write_text(
            "[format]\nprogram=abook\nversion=0.6.1\n\n[0]\nname=Abook Person\nemail=abook@example.org\n"
            "address=Main Street 1\ncity=Brno\nphone=555 123\n", encoding="utf-8")
        os.makedirs(os.path.join(home, "old-contacts"))
        pathlib.Path(home, "old-contacts", "peoplex.dat").write_bytes(old)

        def check(condition, what):
            if not condition:
                failures.append(what)

        # The phone's address book on its server, with one card on it already.
        cards = CardServer(scratch)
        cards.put("ada.vcf", pathlib.Path(source, "tests", "convert", "data",
                                          "phone-card-photo-emails-note-two-numbers.vcf").read_bytes())
        vdirsyncer_config = readme_vdirsyncer_config(readme).replace(README_SERVER_URL, cards.url)
        data_file = os.path.join(home, ".local", "share", "peoplex", "peoplex.dat")

        for skip_reason, text in blocks:
            print(f"--- {text}", flush=True)
            if skip_reason:
                print(f"    {skip_reason}", flush=True)
                continue
            if "vdirsyncer" in text and vdirsyncer_config is not None:
                # What the user writes as the README says, with the test's server in it.
                os.makedirs(os.path.join(home, ".config", "vdirsyncer"), exist_ok=True)
                pathlib.Path(home, ".config", "vdirsyncer", "config").write_text(vdirsyncer_config)
                vdirsyncer_config = None
            if ".config/peoplex/sync" in text:
                # The phone adds a contact while Peoplex is closed; the launcher's start brings it.
                cards.put("mary.vcf", b"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:mary\r\nN:Somerville;Mary;;;\r\n"
                                      b"FN:Mary Somerville\r\nEND:VCARD\r\n")
            cwd = home if "peoplex-convert" in text or text.startswith("peoplex ") else repository
            repeats = 2 if "PEOPLEX_VIDEO=headless" in text else 1
            for _ in range(repeats):
                status = run_block(text, cwd, env, scratch)
                check(status == 0, f"exit status {status}: {text}")
            if text.startswith("./dev.sh run"):
                check(os.path.isfile(os.path.join(repository, "run", "peoplex.dat")), "./dev.sh run left no run/peoplex.dat")
                if os.geteuid() == 0:
                    for folder in ("build", "run"):
                        check(owners_under(os.path.join(repository, folder)) == {NOBODY},
                              f"./dev.sh run as root left {folder}/ not all the checkout owner's")
            if "PEOPLEX_LPT1=novak.txt" in text:
                printed = pathlib.Path(repository, "build", "dist", "novak.txt")
                check(printed.is_file() and "Name       : Nov\u00e1k Jan\r\n".encode("cp437") in printed.read_bytes(),
                      "the UTF-8 script did not print the contact it added")
            elif "PEOPLEX_VIDEO=headless" in text:
                saved = os.path.join(repository, "build", "dist", "peoplex.dat")
                check(os.path.isfile(saved) and records(saved) == ["Novak Jan"],
                      "the headless example, run twice, did not leave one contact Novak Jan")
            if text.startswith("./dev.sh web build"):
                site = os.path.join(repository, "build-web", "site")
                for name in ("index.html", "peoplex.wasm", "peoplex-convert.wasm", "service-worker.js",
                             "manifest.webmanifest", "EGAVGA.BGI"):
                    check(os.path.isfile(os.path.join(site, name)), f"./dev.sh web build made no build-web/site/{name}")
            if text.startswith("./dev.sh package"):
                packages = list(pathlib.Path(repository, "build").glob("peoplex_2.0.0-1_*.deb"))
                check(len(packages) == 1, "./dev.sh package made no build/peoplex_2.0.0-1_ARCH.deb")
                if packages:
                    # In place of the apt install the README shows: the same package, unpacked.
                    subprocess.run(["dpkg-deb", "-x", str(packages[0]), installed], check=True)
            if "cp ~/Downloads" in text:
                data_folder = os.path.join(home, ".local", "share", "peoplex")
                check(records(os.path.join(data_folder, "peoplex.dat")) == ["Old Peoplex"],
                      "the old machine's file did not land in the data folder")
            if text.startswith("peoplex ~/old-contacts"):
                folder = os.path.join(home, "old-contacts")
                check(records(os.path.join(folder, "peoplex.dat")) == ["Old Peoplex"],
                      "peoplex FOLDER did not keep the old contact")
                check(os.path.islink(os.path.join(folder, "EGAVGA.BGI")),
                      "peoplex FOLDER did not link the driver into the folder")
            if "peoplex-convert export" in text:
                exported = pathlib.Path(home, "peoplex.vcf")
                check(exported.is_file() and b"BEGIN:VCARD" in exported.read_bytes(),
                      "the export wrote no vCard file")
                data_file = os.path.join(home, ".local", "share", "peoplex", "peoplex.dat")
                check(len(records(data_file)) == 2, "the import did not add the phone's contact")
            if "peoplex-convert sync" in text:
                names = records(data_file)
                check("Lovelace Ada" in names, "the sync did not bring the server's card into Peoplex")
                check(len(cards.cards()) == len(names),
                      f"the server holds {len(cards.cards())} cards for {len(names)} contacts after the sync")
                check(any("PHOTO" in card and "+44 20 7946 0002" in card for card in cards.cards()),
                      "the phone's card lost its photo or second number on the server")
            if ".config/peoplex/sync" in text:
                names = records(data_file)
                check("Somerville Mary" in names, "the launcher's sync at the start did not bring the new card")
                check(len(cards.cards()) == len(names), "the launcher's sync left the server and Peoplex apart")
        # The man page's script, word for word, run twice with the installed command in the data
        # folder of the blocks above: it adds its contact once.
        data_file = os.path.join(home, ".local", "share", "peoplex", "peoplex.dat")
        for page in MAN_PAGES:
            for text in man_page_examples(pathlib.Path(source, page).read_text(encoding="utf-8")):
                print(f"--- ({page}) {text}", flush=True)
                headless = "PEOPLEX_VIDEO=headless" in text
                before = records(data_file) if os.path.isfile(data_file) else []
                for _ in range(2 if headless else 1):
                    status = run_block(text, home, env, scratch, usb_stick=old if "/media/usb" in text else None)
                    check(status == 0, f"exit status {status}: {text}")
                if headless:
                    after = records(data_file) if os.path.isfile(data_file) else []
                    check(after.count("Novak Jan") == 1 and len(after) == len(before) + ("Novak Jan" not in before),
                          "the man page's script, run twice, did not add Novak Jan once")
        # The examples of docs/, each from the folder its page says they run in.
        for doc in sorted(pathlib.Path(source, "docs").glob("*.md")):
            for skip_reason, text in readme_blocks(doc.read_text(encoding="utf-8")):
                print(f"--- (docs/{doc.name}) {text}", flush=True)
                if skip_reason:
                    print(f"    {skip_reason}", flush=True)
                    continue
                status = run_block(text, os.path.join(repository, DOC_FOLDERS.get(doc.name, "")), env, scratch)
                check(status == 0, f"exit status {status}: {text}")
    finally:
        if cards is not None:
            cards.stop()
        if server is not None:
            server.terminate()
            server.wait()
        for pid in programs_under(scratch):
            os.kill(pid, signal.SIGKILL)
        if failures:
            print(f"The scratch folder is kept: {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)
    run_count = sum(1 for skip, _ in blocks if not skip)
    print(f"{run_count} blocks run, {len(blocks) - run_count} left out with their reason")
    for failure in failures:
        print(f"FAILED: {failure}")
    if run_count == 0:
        print("FAILED: the README shows no shell block")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
