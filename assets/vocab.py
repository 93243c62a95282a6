"""The drawing vocabulary: what an entry's `art=` names (a face, a tool, a button, ...)."""


class Unknown(Exception):
    pass


DRAWERS = {}


def draw(p, entry, rgb, alpha):
    fn = DRAWERS.get(entry["art"])
    if fn is None:
        raise Unknown("unknown art '%s'" % entry["art"])
    fn(p, entry, rgb, alpha)
