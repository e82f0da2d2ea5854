# The test's hands on a private CardDAV server: makes an address book, puts cards on it and
# deletes them, as a phone would. Standard library only; run with /usr/bin/python3.
#   carddav_peer.py mkcol URL
#   carddav_peer.py put URL FILE...      (each FILE goes to URL + its base name)
#   carddav_peer.py delete URL NAME...
import base64
import os
import sys
import urllib.request

AUTH = {"Authorization": "Basic " + base64.b64encode(b"phone:phone").decode()}
MKCOL = (b'<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav">'
         b"<D:set><D:prop><D:resourcetype><D:collection/><CR:addressbook/></D:resourcetype>"
         b"</D:prop></D:set></D:mkcol>")


def request(method, url, body=None, content_type=None):
    headers = dict(AUTH)
    if content_type:
        headers["Content-Type"] = content_type
    with urllib.request.urlopen(urllib.request.Request(url, data=body, method=method, headers=headers)) as answer:
        return answer.status


command, url, names = sys.argv[1], sys.argv[2], sys.argv[3:]
if command == "mkcol":
    request("MKCOL", url, MKCOL, "application/xml")
elif command == "put":
    for name in names:
        with open(name, "rb") as card:
            request("PUT", url + os.path.basename(name), card.read(), "text/vcard")
elif command == "delete":
    for name in names:
        request("DELETE", url + name)
else:
    sys.exit("unknown command " + command)
