<?xml version="1.0" encoding="UTF-8"?>
<!-- Shows a KorvaneV2 report (*R.xml) in a web browser as tables:
     observing sites, counts per class by hour and by magnitude, objects. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/korvane_report">
    <html>
      <head>
        <meta charset="UTF-8"/>
        <title>Meteor report <xsl:call-template name="period"/></title>
        <style type="text/css">
          body { font-family: sans-serif; font-size: 13px; margin: 1em 2em; color: #111; }
          h1 { font-size: 20px; }
          h2 { font-size: 16px; margin-top: 1.6em; border-bottom: 1px solid #888; }
          table { border-collapse: collapse; margin: 0.4em 0 1em 0; }
          th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: right; }
          th { background: #e4e8f0; }
          td.name, th.name { text-align: left; }
          tr.total td { font-weight: bold; background: #f3f3f3; }
          tr.group th { text-align: left; background: #d0d8e8; }
          p.note { color: #555; }
        </style>
      </head>
      <body>
        <h1>Meteor report <xsl:call-template name="period"/></h1>
        <p class="note">
          First clip <xsl:value-of select="@y"/>-<xsl:value-of select="format-number(@mo, '00')"/>-<xsl:value-of select="format-number(@d, '00')"/>
          <xsl:text> </xsl:text><xsl:value-of select="format-number(@h, '00')"/>h,
          clock offset from UTC <xsl:value-of select="@tz"/> s,
          <xsl:value-of select="@days"/> day(s); report format <xsl:value-of select="@version"/>.
        </p>
        <xsl:apply-templates select="zyn_systems"/>
        <xsl:apply-templates select="zyn_class_time_counts"/>
        <xsl:apply-templates select="zyn_class_mag_counts"/>
        <xsl:apply-templates select="zyn_objects"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="period">
    <xsl:value-of select="@y"/>/<xsl:value-of select="format-number(@mo, '00')"/>/<xsl:value-of select="format-number(@d, '00')"/>
  </xsl:template>

  <!-- Sites -->
  <xsl:template match="zyn_systems">
    <h2>Sites</h2>
    <table>
      <tr><th class="name">site</th><th>meteors</th><th>E-class</th><th>total</th></tr>
      <xsl:for-each select="zyn_system">
        <tr>
          <td class="name"><xsl:value-of select="@id"/></td>
          <td><xsl:value-of select="@meteors"/></td>
          <td><xsl:value-of select="@e-class"/></td>
          <td><xsl:value-of select="@total"/></td>
        </tr>
      </xsl:for-each>
      <xsl:if test="count(zyn_system) &gt; 1">
        <tr class="total">
          <td class="name">all sites</td>
          <td><xsl:value-of select="sum(zyn_system/@meteors)"/></td>
          <td><xsl:value-of select="sum(zyn_system/@e-class)"/></td>
          <td><xsl:value-of select="sum(zyn_system/@total)"/></td>
        </tr>
      </xsl:if>
    </table>
  </xsl:template>

  <!-- Counts by hour (bins run from 12h through midnight to 11h) -->
  <xsl:template match="zyn_class_time_counts">
    <h2>Counts by hour</h2>
    <table>
      <tr>
        <th class="name">class</th><th>count</th>
        <xsl:for-each select="(.//zyn_class_time_count)[1]/@*[starts-with(name(), 'h')]">
          <th><xsl:value-of select="substring(name(), 2)"/></th>
        </xsl:for-each>
      </tr>
      <xsl:apply-templates select="zyn_class_time_count_meteor | zyn_class_time_count_e-class | zyn_class_time_count"/>
    </table>
  </xsl:template>

  <xsl:template match="zyn_class_time_count_meteor">
    <tr class="group"><th colspan="26">meteors</th></tr>
    <xsl:apply-templates select="zyn_class_time_count"/>
  </xsl:template>

  <xsl:template match="zyn_class_time_count_e-class">
    <tr class="group"><th colspan="26">E-classes</th></tr>
    <xsl:apply-templates select="zyn_class_time_count"/>
  </xsl:template>

  <xsl:template match="zyn_class_time_count">
    <tr>
      <xsl:if test="@class = 'Total' or @class = 'Meteor total' or @class = 'E-class total'">
        <xsl:attribute name="class">total</xsl:attribute>
      </xsl:if>
      <td class="name"><xsl:value-of select="@class"/></td>
      <td><xsl:value-of select="@count"/></td>
      <xsl:for-each select="@*[starts-with(name(), 'h')]">
        <td><xsl:value-of select="."/></td>
      </xsl:for-each>
    </tr>
  </xsl:template>

  <!-- Counts by magnitude (-10 to +10) -->
  <xsl:template match="zyn_class_mag_counts">
    <h2>Counts by magnitude</h2>
    <table>
      <tr>
        <th class="name">class</th><th>count</th>
        <xsl:for-each select="(.//zyn_class_mag_count)[1]/@*[starts-with(name(), 'm')]">
          <th><xsl:value-of select="number(substring(name(), 2))"/></th>
        </xsl:for-each>
      </tr>
      <xsl:apply-templates select="zyn_class_mag_count_meteor | zyn_class_mag_count"/>
    </table>
  </xsl:template>

  <xsl:template match="zyn_class_mag_count_meteor">
    <tr class="group"><th colspan="23">meteors</th></tr>
    <xsl:apply-templates select="zyn_class_mag_count"/>
  </xsl:template>

  <xsl:template match="zyn_class_mag_count">
    <tr>
      <xsl:if test="@class = 'Total' or @class = 'Meteor total'">
        <xsl:attribute name="class">total</xsl:attribute>
      </xsl:if>
      <td class="name"><xsl:value-of select="@class"/></td>
      <td><xsl:value-of select="@count"/></td>
      <xsl:for-each select="@*[starts-with(name(), 'm')]">
        <td><xsl:value-of select="."/></td>
      </xsl:for-each>
    </tr>
  </xsl:template>

  <!-- One line per object -->
  <xsl:template match="zyn_objects">
    <h2>Objects (<xsl:value-of select="count(zyn_object)"/>)</h2>
    <table>
      <tr>
        <th class="name">date</th><th class="name">time</th><th class="name">class</th>
        <th>sec</th><th>mag</th><th>av (deg/s)</th>
        <th>az1</th><th>ev1</th><th>ra1</th><th>dec1</th>
        <th>az2</th><th>ev2</th><th>ra2</th><th>dec2</th>
      </tr>
      <xsl:for-each select="zyn_object">
        <tr>
          <td class="name"><xsl:value-of select="@y"/>-<xsl:value-of select="format-number(@mo, '00')"/>-<xsl:value-of select="format-number(@d, '00')"/></td>
          <td class="name"><xsl:value-of select="format-number(@h, '00')"/>:<xsl:value-of select="format-number(@m, '00')"/>:<xsl:value-of select="format-number(@s, '00.0')"/></td>
          <td class="name"><xsl:value-of select="@class"/></td>
          <td><xsl:value-of select="@sec"/></td>
          <td><xsl:value-of select="@mag"/></td>
          <td><xsl:value-of select="@av"/></td>
          <td><xsl:value-of select="@az1"/></td>
          <td><xsl:value-of select="@ev1"/></td>
          <td><xsl:value-of select="@ra1"/></td>
          <td><xsl:value-of select="@dc1"/></td>
          <td><xsl:value-of select="@az2"/></td>
          <td><xsl:value-of select="@ev2"/></td>
          <td><xsl:value-of select="@ra2"/></td>
          <td><xsl:value-of select="@dc2"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
