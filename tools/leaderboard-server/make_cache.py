#!/usr/bin/python3
"""Writes a leaderboard user cache ("sns_user_db") holding a named guest, as an earlier session of
the game would have left it, so that the next launch logs that player in.

    /usr/bin/python3 tools/leaderboard-server/make_cache.py --data-dir DIR --name Ann --score 1=300 --score 3=1200

The scrambler's key is read from Classes/store/CCrypto.h, so the file matches the build beside it.
"""

import argparse
import json
import os
import pathlib
import re

LEVELS = 250


def key():
    header = pathlib.Path(__file__).resolve().parents[2] / "Classes" / "store" / "CCrypto.h"
    match = re.search(r"DES_KEY\[DES_KEY_LEN\]\s*=\s*\{([^}]*)\}", header.read_text())
    return [int(v, 0) & 0xFF for v in match.group(1).split(",")]


def user_array(name, uid, head, scores, arcade_level, arcade_score):
    board = [0] * LEVELS
    for level, score in scores.items():
        board[level - 1] = score
    return [uid, 0, 1, head, 0, "", "", name, "", "", [0] * LEVELS, board, [0] * LEVELS, arcade_level, 0,
            arcade_score]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data-dir", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--uid", type=int, default=0, help="the player's server id (0: a new guest)")
    parser.add_argument("--head", type=int, default=0, help="built-in head picture 0..11")
    parser.add_argument("--score", action="append", default=[], metavar="LEVEL=SCORE")
    parser.add_argument("--endless", default="0=0", metavar="LEVEL=SCORE")
    args = parser.parse_args()
    scores = {int(k): int(v) for k, v in (s.split("=") for s in args.score)}
    level, score = (int(v) for v in args.endless.split("="))
    doc = {"sns_user_my": user_array(args.name, args.uid, args.head, scores, level, score),
           "sns_user_my_cache": user_array("", 0, 0, {}, 0, 0),
           "sns_user_guestUID_cache": [0]}
    text = json.dumps(doc, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    k = key()
    data = bytes(b ^ k[i % len(k)] for i, b in enumerate(text))
    os.makedirs(args.data_dir, exist_ok=True)
    path = os.path.join(args.data_dir, "sns_user_db")
    with open(path + ".tmp", "wb") as out:
        out.write(data)
        out.flush()
        os.fsync(out.fileno())
    os.replace(path + ".tmp", path)
    print("wrote", path)


if __name__ == "__main__":
    main()
