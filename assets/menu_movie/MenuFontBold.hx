// DejaVu Sans Bold over the menu glyph range; exported under this class name.
@:keep
@:build(FontEmbed.embed("menu_font_bold", true))
class MenuFontBold extends flash.text.Font {}
