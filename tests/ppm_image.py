"""The binary PPM pictures (P6) ImageMagick's convert makes of the window's screenshots."""


def read_ppm(path):
    """Returns the width, the height and the RGB bytes of the picture at path."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:]
