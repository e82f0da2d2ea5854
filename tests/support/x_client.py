#!/usr/bin/python3
# A small X client for the window tests: finds the program's window, reads its geometry and state,
# sends it the window manager's close request and grabs the screen as a PPM picture.
# It never types (xdotool does that) and never changes a window except by the close request.
import sys

from Xlib import X, display, protocol


def find_window(connection, pid, title):
    """The viewable window whose _NET_WM_PID is pid and whose name is title, or None."""
    pid_atom = connection.intern_atom('_NET_WM_PID')
    pending = [connection.screen().root]
    while pending:
        window = pending.pop()
        try:
            children = window.query_tree().children
            attributes = window.get_attributes()
            property_value = window.get_full_property(pid_atom, X.AnyPropertyType)
            name = window.get_wm_name()
        except Exception:  # the window went away while we looked
            continue
        pending.extend(children)
        if property_value is None or attributes.map_state != X.IsViewable:
            continue
        if int(property_value.value[0]) == pid and name == title:
            return window
    return None


def command_window(connection, arguments):
    window = find_window(connection, int(arguments[0]), arguments[1])
    if window is None:
        return 1
    print(window.id)
    return 0


def command_geometry(connection, arguments):
    """Prints x y width height of the window's inside, x and y on the root window."""
    window = connection.create_resource_object('window', int(arguments[0]))
    geometry = window.get_geometry()
    origin = window.translate_coords(connection.screen().root, 0, 0)
    print(-origin.x, -origin.y, geometry.width, geometry.height)
    return 0


def command_fullscreen(connection, arguments):
    """Prints 1 when the window manager lists the window as fullscreen, otherwise 0."""
    window = connection.create_resource_object('window', int(arguments[0]))
    state = window.get_full_property(connection.intern_atom('_NET_WM_STATE'), X.AnyPropertyType)
    fullscreen = connection.intern_atom('_NET_WM_STATE_FULLSCREEN')
    print(1 if state is not None and fullscreen in state.value else 0)
    return 0


def command_close(connection, arguments):
    """What a window manager sends when the user clicks the close button."""
    window = connection.create_resource_object('window', int(arguments[0]))
    protocols = connection.intern_atom('WM_PROTOCOLS')
    delete = connection.intern_atom('WM_DELETE_WINDOW')
    message = protocol.event.ClientMessage(window=window, client_type=protocols,
                                           data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    connection.sync()
    return 0


def command_window_manager(connection, arguments):
    """Exit status 0 once a window manager has announced itself on the root window."""
    root = connection.screen().root
    check = root.get_full_property(connection.intern_atom('_NET_SUPPORTING_WM_CHECK'), X.AnyPropertyType)
    return 0 if check is not None else 1


def command_grab(connection, arguments):
    """Writes the root window's rectangle x y width height as a binary PPM file."""
    x, y, width, height = (int(value) for value in arguments[:4])
    screen = connection.screen()
    image = screen.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
    if screen.root_depth != 24 or len(image.data) != width * height * 4:
        print('expected a 24-bit screen stored 32 bits a pixel', file=sys.stderr)
        return 1
    data = image.data
    rgb = bytearray(width * height * 3)
    # 32 bits a pixel, least significant byte first: blue, green, red, unused.
    rgb[0::3] = data[2::4]
    rgb[1::3] = data[1::4]
    rgb[2::3] = data[0::4]
    with open(arguments[4], 'wb') as out:
        out.write(b'P6\n%d %d\n255\n' % (width, height))
        out.write(bytes(rgb))
    return 0


def keysym_of(character):
    """The keysym X gives a character: Latin-1 ones their own code, the rest Unicode keysyms."""
    code = ord(character)
    return code if 0x20 <= code <= 0xFF else 0x01000000 + code


def command_bind_characters(connection, arguments):
    """Puts each character of the argument on a keycode that had none, as a keyboard layout with
    those keys would. xdotool then finds them instead of remapping a keycode for each character it
    types, which a client that reads its events late could see with the wrong mapping."""
    first = connection.display.info.min_keycode
    count = connection.display.info.max_keycode - first + 1
    mapping = connection.get_keyboard_mapping(first, count)
    free = [first + index for index, keysyms in enumerate(mapping) if not any(keysyms)]
    width = len(mapping[0])
    characters = arguments[0]
    if len(free) < len(characters):
        print('not enough unused keycodes', file=sys.stderr)
        return 1
    for character, keycode in zip(characters, free):
        keysym = keysym_of(character)
        connection.change_keyboard_mapping(keycode, [(keysym, keysym) + (X.NoSymbol,) * (width - 2)])
    connection.sync()
    return 0


def command_root_property(connection, arguments):
    """Prints the root window's property NAME, its numbers separated by spaces."""
    value = connection.screen().root.get_full_property(connection.intern_atom(arguments[0]), X.AnyPropertyType)
    if value is None:
        return 1
    print(' '.join(str(number) for number in value.value))
    return 0


def command_panel(connection, arguments):
    """A desktop panel along the screen's bottom edge, HEIGHT pixels high, that reserves its strip
    (a dock window with a strut): the window manager leaves it out of the work area. It stays until
    the process is ended."""
    height = int(arguments[0])
    screen = connection.screen()
    panel = screen.root.create_window(0, screen.height_in_pixels - height, screen.width_in_pixels, height, 0,
                                      screen.root_depth, X.InputOutput, X.CopyFromParent,
                                      background_pixel=screen.white_pixel)
    atom = connection.intern_atom
    panel.change_property(atom('_NET_WM_WINDOW_TYPE'), atom('ATOM'), 32, [atom('_NET_WM_WINDOW_TYPE_DOCK')])
    strut = [0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screen.width_in_pixels - 1]
    panel.change_property(atom('_NET_WM_STRUT_PARTIAL'), atom('CARDINAL'), 32, strut)
    panel.change_property(atom('_NET_WM_STRUT'), atom('CARDINAL'), 32, strut[:4])
    panel.map()
    connection.sync()
    print('ready', flush=True)
    while True:
        connection.next_event()


COMMANDS = {
    'panel': command_panel,            # HEIGHT
    'root-property': command_root_property,  # NAME
    'window': command_window,          # PID TITLE
    'geometry': command_geometry,      # WINDOW
    'fullscreen': command_fullscreen,  # WINDOW
    'close': command_close,            # WINDOW
    'window-manager': command_window_manager,
    'grab': command_grab,              # X Y WIDTH HEIGHT OUT.ppm
    'bind-characters': command_bind_characters,  # CHARACTERS
}


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        print('usage: x_client.py ' + '|'.join(COMMANDS) + ' ARGUMENTS', file=sys.stderr)
        return 2
    connection = display.Display()
    try:
        return COMMANDS[sys.argv[1]](connection, sys.argv[2:])
    finally:
        connection.close()


if __name__ == '__main__':
    sys.exit(main())
