"""Turns the 24-bit BMP a Windows test program saved into a PNG (standard library only)."""
import struct
import sys
import zlib


def bmp_to_png(source, target):
    data = open(source, 'rb').read()
    offset = struct.unpack_from('<I', data, 10)[0]
    width, height = struct.unpack_from('<ii', data, 18)
    stride = (width * 3 + 3) // 4 * 4
    rows = bytearray()
    for y in range(abs(height)):
        # Rows are stored bottom-up when the height is positive.
        row = abs(height) - 1 - y if height > 0 else y
        line = data[offset + row * stride:offset + row * stride + width * 3]
        rows.append(0)
        for x in range(width):
            blue, green, red = line[3 * x:3 * x + 3]
            rows += bytes((red, green, blue))

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    header = struct.pack('>IIBBBBB', width, abs(height), 8, 2, 0, 0, 0)
    with open(target, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
                  chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    bmp_to_png(sys.argv[1], sys.argv[2])
