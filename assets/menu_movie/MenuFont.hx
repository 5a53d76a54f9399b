// DejaVu Sans over the menu glyph range; exported under this class name.
@:keep
@:build(FontEmbed.embed("menu_font", false))
class MenuFont extends flash.text.Font {}
