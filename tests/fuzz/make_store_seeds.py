#!/usr/bin/env python3
"""Writes the store fuzzer's seeds into corpus/store/: each is a 4-byte little-endian length, that many bytes
of settings.db and the rest as its -wal. Run again only to change the seeds."""
import os
import sqlite3
import struct
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "store")
KV = "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID"


def store(rows, schema=KV, keep_wal=False):
    """The bytes of a store file holding `rows` (key, type, value), with its -wal when `keep_wal`."""
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "settings.db")
        db = sqlite3.connect(path, isolation_level=None)
        db.execute("PRAGMA locking_mode=EXCLUSIVE")
        db.execute("PRAGMA page_size=1024")
        db.execute("PRAGMA journal_mode=WAL")
        db.execute("PRAGMA wal_autocheckpoint=0")
        db.execute(schema)
        if not keep_wal:
            db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        for row in rows:
            db.execute("INSERT INTO kv VALUES(?, ?, ?)", row)
        if not keep_wal:
            db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        # Read while the connection holds the files: what a killed run leaves behind.
        with open(path, "rb") as f:
            main = f.read()
        wal = b""
        if keep_wal and os.path.exists(path + "-wal"):
            with open(path + "-wal", "rb") as f:
                wal = f.read()
        db.close()
        return main, wal


def seed(name, main, wal=b""):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(struct.pack("<I", len(main)) + main + wal)


GAME = [("isMusicOn", 0, 1), ("isSoundOn", 0, 0), ("Level_Open_1", 0, 1), ("Dressup_Ad_1_2", 0, 0),
        ("Dressup_Ad_1_3", 0, 1), ("BannerAdUserDefalt", 1, 1), ("bannerAd_0", 3, "ADMOB"),
        ("scale", 2, 0.5), ("Which_Level", 1, 6)]
ODD = [("unknown type", 7, "text"), ("bool as text", 0, "true"), ("float null", 2, None),
       ("string as int", 3, 42), ("int as real", 1, 1e300), ("nul\x00inside", 3, "a\x00b"),
       ("blob", 3, b"\xff\x00\xfe"), ("negative type", -1, 3.5), ("", 1, -2147483649)]

os.makedirs(OUT, exist_ok=True)
empty, _ = store([])
seed("empty-store", empty)
game, _ = store(GAME)
seed("game-keys", game)
seed("odd-rows", store(ODD)[0])
seed("other-kv-shape", store([], schema="CREATE TABLE kv(a, b)")[0])
seed("uncheckpointed-wal", *store(GAME, keep_wal=True))
seed("truncated", game[:1500])
seed("not-a-database", b"settings from another app\n")
