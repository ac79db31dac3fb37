#!/usr/bin/env python3
"""An FTP server for the fetch tests (Debian's python3-pyftpdlib).

Serves ROOT to one user with a password on 127.0.0.1 on a free port and
prints "port N" first; logs every command on stderr. --no-mdtm makes it
answer MDTM as an unknown command, as some old servers do.
"""
import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--no-mdtm", action="store_true")
    args = parser.parse_args()

    logging.basicConfig(stream=sys.stderr, level=logging.DEBUG, format="%(message)s")
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")

    class Handler(FTPHandler):
        proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items()
                      if not (args.no_mdtm and k == "MDTM")}

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.1  # no 3-second pause after a refused login
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("port %d" % server.address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
