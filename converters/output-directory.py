# The output directory: a converter writes only where it wrote before, or
# into an empty or new directory, never among files of someone else's (a
# project's own man/ folder). Its mark is an empty hidden file, which an
# import of every file of the directory takes for a module of no entries.
OUTPUT_MARK = ".quibbet-converted"


def claim_output(directory, force):
    """Makes the directory ready, or gives why it is refused."""
    if os.path.exists(directory) and not os.path.isdir(directory):
        return "%s is not a directory" % directory
    if os.path.isdir(directory) and not force and not os.path.exists(os.path.join(directory, OUTPUT_MARK)):
        foreign = sorted(os.listdir(directory))
        if foreign:
            return ("%s holds %s%s, which no converter wrote: give a directory of its own to -o, "
                    "or --force to write there anyway" % (
                        directory, foreign[0], " and %d more" % (len(foreign) - 1) if len(foreign) > 1 else ""))
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, OUTPUT_MARK), "a", encoding="utf-8"):
        pass
    return None
